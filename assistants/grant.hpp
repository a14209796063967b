#pragma once

// The access grant "access.json": which one file the connector may serve and
// how (summary, read, edit), and the generation that names one issue of it.
// The application writes it as one compact object with the members "mode",
// "file" and "generation" in that order; the connector compares its exact text
// on every tool call, so its bytes change only when access is granted anew.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace plumo::assistants {

enum class Mode { summary, read, edit };
inline constexpr std::array<Mode, 3> kModes = {Mode::summary, Mode::read, Mode::edit};

std::string_view json_name(Mode mode);
// The JSON name, case and all.
std::optional<Mode> mode_named(std::string_view name);

struct Grant {
  Mode mode;
  std::string file;        // absolute path of the served file
  std::string generation;  // decimal digits
};

// The largest grant text written.
inline constexpr std::size_t kGrantLimit = 16384;

// {"mode":…,"file":…,"generation":…} without white space.
std::string grant_text(const Grant& grant);

// A grant from bytes: one object with exactly the three members (any order,
// each once) or an array [mode, file, generation]; a mode may also be an
// object {"<name>": null}. Anything else is no grant.
std::optional<Grant> read_grant(std::string_view bytes);

// Nanoseconds since the Unix epoch as decimal digits; "0" before it.
std::string new_generation();
// The same for a given moment (tests take one before the epoch).
std::string generation_at(std::chrono::system_clock::time_point when);

}  // namespace plumo::assistants
