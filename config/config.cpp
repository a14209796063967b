/*
 * Turns the JSON configuration text into an AppConfig and holds the version, glob and policy
 * helpers that go with it. parse_config walks the sections in a fixed order and throws at the
 * first fault, so a caller gets either a complete configuration or none. Permission names are
 * expanded into flat command keys while parsing, and csp_text later prints the policy from the
 * directives stored then. Nothing here keeps state between calls.
 */
#include "config/config.hpp"

#include <glib.h>

#include <charconv>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

namespace plumo::config {
namespace {

using nlohmann::json;

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Takes "0" but not "01", and refuses a value that does not fit 64 bits, such as
// 18446744073709551616, because from_chars then reports an error.
bool parse_number(std::string_view s, std::uint64_t& out) {
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Keeps empty parts: "1..2" gives "1", "" and "2", and an empty text gives one empty part.
// parse_semver relies on this to notice stray dots. The parts are views into s, which must outlive
// them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = s.find(sep, start);
    parts.push_back(
        s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

template <typename T>
T get(const json& j, const char* key, const char* where) {
  // A section that is not an object is reported like one without the key, for example
  // "window.label is missing".
  if (!j.is_object() || !j.contains(key))
    throw ConfigError(std::string(where) + "." + key + " is missing");
  try {
    return j.at(key).get<T>();
  } catch (const json::exception&) {
    throw ConfigError(std::string(where) + "." + key + " has the wrong type");
  }
}

bool valid_url(const std::string& text) {
  return g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr);
}

// A bundle icon: a plain file name inside the project's icons/ folder.
bool valid_icon_path(std::string_view path) {
  constexpr std::string_view folder = "icons/";
  if (!path.starts_with(folder)) return false;
  std::string_view name = path.substr(folder.size());
  // The leading dot rules out names like ".." and a bare ".png". The loop below admits no slash,
  // so the name cannot reach into another folder.
  if (name.empty() || name.front() == '.') return false;
  for (char c : name)
    if (!g_ascii_isalnum(c) && c != '-' && c != '_' && c != '.' && c != '@') return false;
  return name.ends_with(".png") || name.ends_with(".icns") || name.ends_with(".ico");
}

// An array names further sets and is followed recursively; an object maps a module to its
// commands, so {"fs": ["read"]} adds the key "plugin:fs|read".
void add_permission(const json& sets, const std::string& id, Grants& grants, int depth) {
  // The limit also ends sets that name each other in a circle, which would otherwise recurse
  // without end. The outermost set has depth 0, so nine levels pass.
  if (depth > 8) throw ConfigError("permission set " + id + " nests too deeply");
  if (!sets.contains(id)) throw ConfigError("unknown permission " + id);
  const json& set = sets.at(id);
  if (set.is_array()) {
    for (const auto& inner : set) add_permission(sets, inner.get<std::string>(), grants, depth + 1);
    return;
  }
  if (!set.is_object()) throw ConfigError("permission set " + id + " has the wrong type");
  for (const auto& [module, commands] : set.items())
    for (const auto& command : commands)
      grants.keys.insert("plugin:" + module + "|" + command.get<std::string>());
}

}  // namespace

// Build metadata is not stored by parse_semver, so "1.2.0-beta.1+5" comes back as "1.2.0-beta.1".
std::string Semver::text() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre.size(); ++i) out += (i == 0 ? "-" : ".") + pre[i];
  return out;
}

std::optional<Semver> parse_semver(std::string_view text) {
  // The build part is cut off first because it may hold a dash itself: in "1.0.0+a-b" that dash
  // must not start a pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    for (auto id : split(text.substr(plus + 1), '.'))
      if (id.empty()) return std::nullopt;
    text = text.substr(0, plus);
  }
  std::string_view core = text, pre;
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    core = text.substr(0, dash);
    pre = text.substr(dash + 1);
    // Without this check "1.0.0-" would pass as the release 1.0.0, since an empty pre means no
    // pre-release further down.
    if (pre.empty()) return std::nullopt;
  }
  auto nums = split(core, '.');
  if (nums.size() != 3) return std::nullopt;
  Semver v;
  if (!parse_number(nums[0], v.major) || !parse_number(nums[1], v.minor) ||
      !parse_number(nums[2], v.patch))
    return std::nullopt;
  if (!pre.empty()) {
    for (auto id : split(pre, '.')) {
      if (id.empty()) return std::nullopt;
      for (char c : id)
        if (!g_ascii_isalnum(c) && c != '-') return std::nullopt;
      // compare ranks numeric identifiers by their length, which is right only when none has
      // leading zeros.
      if (is_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
      v.pre.emplace_back(id);
    }
  }
  return v;
}

// Negative, zero or positive as a ranks below, equal to or above b.
int compare(const Semver& a, const Semver& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A release ranks above its pre-releases.
  if (a.pre.empty() || b.pre.empty())
    return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const auto &x = a.pre[i], &y = b.pre[i];
    bool xn = is_digits(x), yn = is_digits(y);
    if (xn && yn) {
      // Without leading zeros the longer number is the larger one, so "9" ranks below "10", and
      // numbers too long for any integer type still compare correctly. At equal length, text order
      // is numeric order.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (x != y) return x < y ? -1 : 1;
    } else if (xn != yn) {
      // A numeric identifier ranks below one with letters: 1.0.0-1 comes before 1.0.0-alpha.
      return xn ? -1 : 1;
    } else if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  // All shared identifiers are equal here, so the longer list wins: 1.0.0-alpha comes before
  // 1.0.0-alpha.1.
  if (a.pre.size() == b.pre.size()) return 0;
  return a.pre.size() < b.pre.size() ? -1 : 1;
}

bool valid_name_pattern(std::string_view pattern) {
  if (pattern.empty()) return false;
  for (char c : pattern)
    if (!g_ascii_isalnum(c) && c != '-' && c != '_' && c != '*') return false;
  return true;
}

bool pattern_matches(std::string_view pattern, std::string_view label) {
  // Glob with '*' only; iterative with one backtrack point.
  std::size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes in one more character and matching resumes right after
      // it. With "a*bc" and "abbc", the star first takes nothing, "c" fails against the second
      // "b", then the star takes the first "b" and the rest fits.
      p = star + 1;
      l = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars may stand for nothing, so "main*" matches "main". Any other leftover means the
  // label ended too early.
  return p == pattern.size();
}

AppConfig parse_config(std::string_view json_text, std::string_view pubkey_override) {
  json root;
  try {
    root = json::parse(json_text);
  } catch (const json::exception& e) {
    throw ConfigError(std::string("the configuration is not JSON: ") + e.what());
  }
  AppConfig c;
  c.product_name = get<std::string>(root, "productName", "config");
  c.identifier = get<std::string>(root, "identifier", "config");
  auto version = get<std::string>(root, "version", "config");
  auto parsed = parse_semver(version);
  if (!parsed) throw ConfigError("version \"" + version + "\" is not a semantic version");
  c.version = *parsed;

  // A missing section becomes an empty object, so the error names the first field wanted from it.
  // The same holds for the sections below.
  const json& pkg = root.value("package", json::object());
  c.package_name = get<std::string>(pkg, "name", "package");
  c.description = get<std::string>(pkg, "description", "package");
  c.authors = get<std::vector<std::string>>(pkg, "authors", "package");

  const json& build = root.value("build", json::object());
  c.dev_url = get<std::string>(build, "devUrl", "build");
  if (!valid_url(c.dev_url)) throw ConfigError("build.devUrl \"" + c.dev_url + "\" is not a URL");

  const json& bundle = root.value("bundle", json::object());
  c.icons = get<std::vector<std::string>>(bundle, "icons", "bundle");
  if (c.icons.empty()) throw ConfigError("bundle.icons is empty");
  for (const auto& icon : c.icons)
    if (!valid_icon_path(icon))
      throw ConfigError("bundle icon \"" + icon + "\" is not a file in icons/");

  const json& w = root.value("window", json::object());
  c.window.label = get<std::string>(w, "label", "window");
  c.window.title = get<std::string>(w, "title", "window");
  c.window.url = get<std::string>(w, "url", "window");
  c.window.width = get<int>(w, "width", "window");
  c.window.height = get<int>(w, "height", "window");
  c.window.min_width = get<int>(w, "minWidth", "window");
  c.window.min_height = get<int>(w, "minHeight", "window");
  auto bg = get<std::vector<int>>(w, "backgroundColor", "window");
  if (bg.size() != 4) throw ConfigError("window.backgroundColor needs four channels");
  for (std::size_t i = 0; i < 4; ++i) {
    // The channels are read as int so that 256 is refused here; the cast to a byte would turn it
    // into 0.
    if (bg[i] < 0 || bg[i] > 255) throw ConfigError("window.backgroundColor is out of range");
    c.window.background[i] = static_cast<std::uint8_t>(bg[i]);
  }
  c.window.drag_drop = get<bool>(w, "dragDropEnabled", "window");
  c.window.resizable = get<bool>(w, "resizable", "window");
  if (!valid_name_pattern(c.window.label))
    throw ConfigError("window label \"" + c.window.label + "\" is not a name");
  if (c.window.width < c.window.min_width || c.window.height < c.window.min_height)
    throw ConfigError("window size is below its minimum");

  const json& sec = root.value("security", json::object());
  // An array of [name, sources] pairs rather than an object, which keeps the directives in their
  // written order for csp_text.
  auto csp =
      get<std::vector<std::pair<std::string, std::vector<std::string>>>>(sec, "csp", "security");
  for (const auto& [name, sources] : csp) {
    if (name.empty() || sources.empty()) throw ConfigError("security.csp has an empty directive");
    // csp_text joins sources with spaces and directives with semicolons, so a source holding
    // either would turn into several sources or a new directive.
    for (const auto& s : sources)
      if (s.empty() || s.find_first_of(" ;,\r\n\t") != std::string::npos)
        throw ConfigError("security.csp source \"" + s + "\" is not one source");
  }
  c.csp = std::move(csp);

  const json& up = root.value("updater", json::object());
  c.updater.endpoints = get<std::vector<std::string>>(up, "endpoints", "updater");
  // With an override the key in the JSON is not even looked up and may be missing.
  c.updater.pubkey = pubkey_override.empty() ? get<std::string>(up, "pubkey", "updater")
                                             : std::string(pubkey_override);
  c.updater.require_signed_version = get<bool>(up, "requireSignedVersion", "updater");
  // Unlike the fields around it, the install mode may be left out and is then "passive".
  c.updater.install_mode = up.value("windows", json::object()).value("installMode", "passive");
  if (c.updater.endpoints.empty()) throw ConfigError("updater.endpoints is empty");
  for (const auto& e : c.updater.endpoints)
    if (!valid_url(e) || e.rfind("https://", 0) != 0)
      throw ConfigError("updater endpoint \"" + e + "\" is not an HTTPS URL");
  // Empty: a build without the maker's key, which installs no update.
  if (!c.updater.pubkey.empty() && c.updater.pubkey.size() != 152)
    throw ConfigError("updater.pubkey is not a minisign public key");

  const json& cap = root.value("capability", json::object());
  c.grants.windows = get<std::vector<std::string>>(cap, "windows", "capability");
  for (const auto& pat : c.grants.windows)
    if (!valid_name_pattern(pat))
      throw ConfigError("grant window \"" + pat + "\" is not a name pattern");
  const json& sets = root.value("permissionSets", json::object());
  const json& perms = cap.value("permissions", json::array());
  // A plain string grants only the commands of its set. The object form can also list URLs under
  // "allow"; these go into one list for the whole configuration and are not tied to the permission
  // that brought them.
  for (const auto& p : perms) {
    if (p.is_string()) {
      add_permission(sets, p.get<std::string>(), c.grants, 0);
    } else if (p.is_object()) {
      add_permission(sets, get<std::string>(p, "identifier", "permission"), c.grants, 0);
      for (const auto& entry : p.value("allow", json::array())) {
        auto url = get<std::string>(entry, "url", "scope");
        if (!valid_url(url)) throw ConfigError("scope entry \"" + url + "\" is not a URL");
        c.grants.url_scope.push_back(url);
      }
    } else {
      throw ConfigError("capability.permissions has an entry of the wrong type");
    }
  }
  return c;
}

// An empty built-in key does not count as an override, so the key from the JSON is used then.
AppConfig load_build_time_config() { return parse_config(build_time_json(), build_time_pubkey()); }

// Prints directives as "name source source; name source". The hashes are added as they stand, so
// they must arrive already quoted, and only to script-src; a policy without that directive gets
// none of them.
std::string csp_text(const AppConfig& config, const std::vector<std::string>& script_hashes) {
  std::string out;
  for (const auto& [name, sources] : config.csp) {
    if (!out.empty()) out += "; ";
    out += name;
    for (const auto& s : sources) out += " " + s;
    if (name == "script-src")
      for (const auto& h : script_hashes) out += " " + h;
  }
  return out;
}

}  // namespace plumo::config
