#include "assistants/grant.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <set>

namespace plumo::assistants {
namespace {

using nlohmann::json;

constexpr std::string_view kModeNames[] = {"summary", "read", "edit"};

std::optional<Mode> mode_of(const json& v) {
  if (v.is_string()) return mode_named(v.get_ref<const std::string&>());
  if (v.is_object() && v.size() == 1 && v.begin().value().is_null())
    return mode_named(v.begin().key());
  return std::nullopt;
}

}  // namespace

std::string_view json_name(Mode mode) { return kModeNames[static_cast<int>(mode)]; }

std::optional<Mode> mode_named(std::string_view name) {
  for (Mode mode : kModes)
    if (json_name(mode) == name) return mode;
  return std::nullopt;
}

std::string grant_text(const Grant& grant) {
  nlohmann::ordered_json text = {
      {"mode", json_name(grant.mode)}, {"file", grant.file}, {"generation", grant.generation}};
  return text.dump();
}

std::optional<Grant> read_grant(std::string_view bytes) {
  // The parser skips a byte-order mark; only white space may surround the value.
  if (bytes.substr(0, 3) == "\xef\xbb\xbf") return std::nullopt;
  // A member repeated in the top object is no grant; the parser alone would
  // keep the last one.
  bool repeated = false;
  std::set<std::string> seen;
  json value;
  try {
    value = json::parse(bytes, [&](int depth, json::parse_event_t event, json& parsed) {
      if (event == json::parse_event_t::key && depth == 1 && parsed.is_string() &&
          !seen.insert(parsed.get<std::string>()).second)
        repeated = true;
      return true;
    });
  } catch (const json::exception&) {
    return std::nullopt;
  }
  if (repeated) return std::nullopt;
  const json *mode, *file, *generation;
  if (value.is_object()) {
    if (value.size() != 3 || !value.contains("mode") || !value.contains("file") ||
        !value.contains("generation"))
      return std::nullopt;
    mode = &value["mode"], file = &value["file"], generation = &value["generation"];
  } else if (value.is_array() && value.size() == 3) {
    mode = &value[0], file = &value[1], generation = &value[2];
  } else {
    return std::nullopt;
  }
  auto m = mode_of(*mode);
  if (!m || !file->is_string() || !generation->is_string()) return std::nullopt;
  return Grant{*m, file->get<std::string>(), generation->get<std::string>()};
}

std::string new_generation() { return generation_at(std::chrono::system_clock::now()); }

std::string generation_at(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto since = when.time_since_epoch();
  if (since.count() < 0) return "0";
  const auto secs = duration_cast<seconds>(since);
  const auto nanos = duration_cast<nanoseconds>(since - secs);
  __extension__ typedef unsigned __int128 u128;
  u128 value = static_cast<u128>(secs.count()) * 1000000000u + static_cast<u128>(nanos.count());
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

}  // namespace plumo::assistants
