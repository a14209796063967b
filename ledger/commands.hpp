#pragma once

// The four linked-ledger commands as plain blocking functions. Each takes the
// call's JSON arguments object and returns the JSON result; every failure is a
// LedgerError whose what() is the exact text the interface shows. Run them on a
// worker thread, never on the GTK main thread: they do file work and
// ledger_pick waits for a dialog.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ledger/errors.hpp"

namespace plumo::ledger {

// What the user chose in a file dialog.
struct DialogAnswer {
  enum class Kind { cancelled, path, not_a_path };
  Kind kind = Kind::cancelled;
  std::string path;  // the chosen local path when kind == path

  static DialogAnswer cancelled() { return {}; }
  static DialogAnswer chosen(std::string p) { return {Kind::path, std::move(p)}; }
  // The dialog returned something that is no local file (say a remote URI).
  static DialogAnswer no_path() { return {Kind::not_a_path, {}}; }
};

struct DialogFilter {
  std::string name;                     // "Budget CSV"
  std::vector<std::string> extensions;  // {"csv"}, without dots
};

// The dialogs that ledger_pick shows. They are called on the command's worker
// thread and must block until the user answers; the app supplies versions that
// run the GTK dialog on the main thread. No title, folder or parent is set.
struct PickDialogs {
  // Open dialog for one existing file.
  std::function<DialogAnswer(const DialogFilter&)> open_existing;
  // Save dialog suggesting the file name.
  std::function<DialogAnswer(const DialogFilter&, const std::string& suggested_name)> save_new;
};

struct Environment {
  // The application's configuration folder ($XDG_CONFIG_HOME/<identifier>);
  // empty when none can be determined, which makes the commands that need it
  // fail with the access message. Created on demand.
  std::filesystem::path config_dir;
  PickDialogs dialogs;
  // When set, ledger_forget runs this instead of only removing the remembered
  // link (the assistant connection's forget also withdraws its grants). It
  // throws LedgerError with its message on failure.
  std::function<void()> forget;
};

// The user's home folder: $HOME when it is absolute, else the password
// database's; nullopt when neither names one.
std::optional<std::filesystem::path> home_folder();

// $XDG_CONFIG_HOME when it is absolute, else ~/.config; nullopt without a home.
std::optional<std::filesystem::path> config_home();

// config_home()/<identifier>.
std::optional<std::filesystem::path> default_config_folder(const std::string& identifier);

// {create: boolean, text: string} -> {"name","text"} or null when cancelled.
nlohmann::json ledger_pick(const nlohmann::json& args, const Environment& env);
// {} -> {"name","text"}
nlohmann::json ledger_read(const nlohmann::json& args, const Environment& env);
// {expected: string, text: string} -> null
nlohmann::json ledger_write(const nlohmann::json& args, const Environment& env);
// {} -> null
nlohmann::json ledger_forget(const nlohmann::json& args, const Environment& env);

// The arguments arrive checked by the command dispatcher, which refuses a
// missing or mistyped one before a command runs.

}  // namespace plumo::ledger
