// The build-time application configuration, compiled in from plumo.json.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plumo::config {

// A defect in the compiled-in configuration; the program refuses to start.
struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Semver {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers, empty for a release
  std::string text() const;
};
// Strict semantic version ("1.2.3", "1.2.3-rc.1", build metadata ignored).
std::optional<Semver> parse_semver(std::string_view text);
// <0, 0, >0 like strcmp, by semantic-version precedence.
int compare(const Semver& a, const Semver& b);

struct WindowConfig {
  std::string label, title, url;
  int width = 0, height = 0, min_width = 0, min_height = 0;
  std::array<std::uint8_t, 4> background{};
  bool drag_drop = false;
  bool resizable = true;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of a minisign public key file
  bool require_signed_version = true;
  std::string install_mode;
};

struct Grants {
  std::vector<std::string> windows;    // window name patterns
  std::set<std::string> keys;          // "plugin:<module>|<command>"
  std::vector<std::string> url_scope;  // opener open_url scope
};

struct AppConfig {
  std::string product_name, identifier, package_name, description;
  std::vector<std::string> authors;
  Semver version;
  std::string dev_url;
  std::vector<std::string> icons;  // bundle icons, paths relative to the project
  WindowConfig window;
  std::vector<std::pair<std::string, std::vector<std::string>>> csp;
  UpdaterConfig updater;
  Grants grants;
};

// The configuration text as compiled in.
std::string_view build_time_json();
// The updater public key of this build (a build setting; defaults to plumo.json's).
std::string_view build_time_pubkey();

// Parses and validates a configuration; throws ConfigError naming the defect.
AppConfig parse_config(std::string_view json_text, std::string_view pubkey_override = {});
// parse_config of the compiled-in text and key.
AppConfig load_build_time_config();

// The policy header: directives in order, "; "-joined, with one hash source
// ("'sha256-<base64>'") per script appended to script-src.
std::string csp_text(const AppConfig& config, const std::vector<std::string>& script_hashes);

// Window name patterns: letters, digits, '-', '_' and the wildcard '*'.
bool valid_name_pattern(std::string_view pattern);
bool pattern_matches(std::string_view pattern, std::string_view label);

}  // namespace plumo::config
