#pragma once

// The five assistant clients the application connects, the facts kept about
// each (label, configuration file and format, signs of being installed), and
// the folders they are found in. Making a Setup only computes paths and probes
// file status; it creates, reads and writes nothing.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plumo::assistants {

// In this order: the status lists them so, and forgetting visits them so.
enum class Client { codex, claude, cursor, gemini, claude_code };
inline constexpr std::array<Client, 5> kClients = {Client::codex, Client::claude, Client::cursor,
                                                   Client::gemini, Client::claude_code};

enum class Format { toml, json };

std::string_view json_name(Client client);  // "claudeCode"
std::string_view label(Client client);      // "Claude Code"
Format format(Client client);
// The JSON name, case and all; nullopt for anything else ("claude-code").
std::optional<Client> client_named(std::string_view name);

// Where the clients and the application keep their files. Empty paths are
// folders that could not be found.
struct Places {
  std::filesystem::path home;         // the user's home folder
  std::filesystem::path config_home;  // $XDG_CONFIG_HOME, else home/.config
  std::filesystem::path app_config;   // the application's own configuration folder
  std::filesystem::path root = "/";   // where "/opt" is looked for (tests use a fake root)

  // From the environment: $HOME only when absolute, else the password
  // database; $XDG_CONFIG_HOME only when absolute. Nothing expands "~".
  static Places of_user(const std::string& identifier);
};

// One client's paths for one operation; made fresh every time, never stored.
struct Setup {
  Client client;
  std::filesystem::path config;  // the client's own configuration file
  std::filesystem::path folder;  // app_config/assistants/<folder key>
  bool detected = false;
  std::filesystem::path home;  // what the guarded helpers check links against

  std::filesystem::path script_path() const { return folder / "plumobudget-mcp.cjs"; }
  std::filesystem::path grant_path() const { return folder / "access.json"; }
  std::filesystem::path summary_path() const { return folder / "summary.json"; }
};

// Fails with SETTINGS_UNREADABLE without a home or configuration folder, and
// with CONNECTOR_NOT_SAVED without the application's configuration folder.
Setup client_setup(Client client, const Places& places);

}  // namespace plumo::assistants
