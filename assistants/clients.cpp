#include "assistants/clients.hpp"

#include <sys/stat.h>

#include <vector>

#include "assistants/messages.hpp"
#include "ledger/commands.hpp"

namespace plumo::assistants {
namespace {

enum class Base { home, config_home };

struct ClientFacts {
  Client client;
  std::string_view json_name;
  std::string_view folder_key;
  std::string_view label;
  Base config_base;
  std::vector<std::string_view> config_file;  // joined to the base
  Format format;
  std::vector<std::string_view> home_markers;
  std::vector<std::string_view> app_names;
};

// The one table of the clients, in Client order.
const std::vector<ClientFacts>& table() {
  static const std::vector<ClientFacts> facts = {
      {Client::codex,
       "codex",
       "codex",
       "ChatGPT desktop / Codex",
       Base::home,
       {".codex", "config.toml"},
       Format::toml,
       {".codex"},
       {"Codex", "ChatGPT"}},
      {Client::claude,
       "claude",
       "claude",
       "Claude Desktop",
       Base::config_home,
       {"Claude", "claude_desktop_config.json"},
       Format::json,
       {},
       {"Claude"}},
      {Client::cursor,
       "cursor",
       "cursor",
       "Grok Build / Cursor",
       Base::home,
       {".cursor", "mcp.json"},
       Format::json,
       {".cursor"},
       {"Cursor", "Grok Build"}},
      {Client::gemini,
       "gemini",
       "gemini",
       "Gemini CLI",
       Base::home,
       {".gemini", "settings.json"},
       Format::json,
       {".gemini"},
       {}},
      {Client::claude_code,
       "claudeCode",
       "claude-code",
       "Claude Code",
       Base::home,
       {".claude.json"},
       Format::json,
       {".claude"},
       {}},
  };
  return facts;
}

const ClientFacts& facts(Client client) { return table()[static_cast<std::size_t>(client)]; }

// Status following links; an error counts as a failed test.
bool is(const std::filesystem::path& path, mode_t kind) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

bool exists_at(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The installed-application tests for a name N: a folder N in the configuration
// home, a folder /opt/N, or ~/Applications/N.AppImage.
bool application_installed(const Places& places, std::string_view name) {
  const std::string n(name);
  return is(places.config_home / n, S_IFDIR) || is(places.root / "opt" / n, S_IFDIR) ||
         exists_at(places.home / "Applications" / (n + ".AppImage"));
}

bool detect(const ClientFacts& f, const Places& places, const std::filesystem::path& config) {
  if (is(config, S_IFREG)) return true;
  for (auto marker : f.home_markers)
    if (is(places.home / marker, S_IFDIR)) return true;
  for (auto name : f.app_names)
    if (application_installed(places, name)) return true;
  return false;
}

// Repeated slashes folded the way the connector's own path joining folds
// them, so the summary path in a grant is the one the connector computes; a
// path with "." or ".." is kept as it is, for the guarded helpers to refuse.
std::filesystem::path folded(const std::filesystem::path& path) {
  for (const auto& part : path)
    if (part == "." || part == "..") return path;
  return path.lexically_normal();
}

}  // namespace

std::string_view json_name(Client client) { return facts(client).json_name; }
std::string_view label(Client client) { return facts(client).label; }
Format format(Client client) { return facts(client).format; }

std::optional<Client> client_named(std::string_view name) {
  for (const auto& f : table())
    if (f.json_name == name) return f.client;
  return std::nullopt;
}

Places Places::of_user(const std::string& identifier) {
  Places places;
  if (auto home = ledger::home_folder()) places.home = folded(*home);
  if (auto config = ledger::config_home()) places.config_home = folded(*config);
  // The same folder the linked-file commands keep "linked-ledger.json" in.
  if (auto app = ledger::default_config_folder(identifier)) places.app_config = folded(*app);
  return places;
}

Setup client_setup(Client client, const Places& places) {
  if (places.home.empty() || !places.home.is_absolute()) fail(messages::settings_unreadable);
  if (places.config_home.empty() || !places.config_home.is_absolute())
    fail(messages::settings_unreadable);
  const ClientFacts& f = facts(client);
  Setup setup{client,
              f.config_base == Base::home ? places.home : places.config_home,
              {},
              false,
              places.home};
  for (auto part : f.config_file) setup.config /= part;
  setup.detected = detect(f, places, setup.config);
  if (places.app_config.empty() || !places.app_config.is_absolute())
    fail(messages::connector_not_saved);
  setup.folder = places.app_config / "assistants" / f.folder_key;
  return setup;
}

}  // namespace plumo::assistants
