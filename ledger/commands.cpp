/*
 * Runs the linked-ledger commands: pick a file through a dialog, read it, overwrite it, forget it.
 * A pick remembers the chosen path under the configuration folder, and later reads and writes take
 * their path from there, not from their arguments. Each command body runs inside guarded, so
 * callers see only LedgerError.
 */
#include "ledger/commands.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "ledger/linked_file.hpp"

namespace plumo::ledger {
namespace {

using nlohmann::json;

json ledger_file(const std::string& file_name, std::string text) {
  // Members "name" then "text"; the object keeps keys in that (sorted) order.
  return json{{"name", file_name}, {"text", std::move(text)}};
}

// Whatever else goes wrong inside a command (memory, a dialog that could not
// be shown) reaches the user as the access message.
template <typename Body>
json guarded(Body body) {
  try {
    return body();
  } catch (const LedgerError&) {
    // Passed on unchanged, so that its own message is not replaced by the catch-all below.
    throw;
  } catch (...) {
    throw LedgerError(messages::access);
  }
}

}  // namespace

std::optional<std::filesystem::path> home_folder() {
  if (const char* env = std::getenv("HOME"); env && env[0] == '/') return std::filesystem::path(env);
  struct passwd entry;
  struct passwd* result = nullptr;
  // The strings in entry point into this buffer, so the path is copied out before returning. An
  // entry too large for it makes the lookup fail, which ends in nullopt.
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &result) == 0 && result &&
      result->pw_dir && result->pw_dir[0] == '/') {
    return std::filesystem::path(result->pw_dir);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> config_home() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An empty or relative value counts as unset.
  if (xdg && xdg[0] == '/') return std::filesystem::path(xdg);
  auto home = home_folder();
  if (!home) return std::nullopt;
  return *home / ".config";
}

std::optional<std::filesystem::path> default_config_folder(const std::string& identifier) {
  auto folder = config_home();
  if (!folder) return std::nullopt;
  return *folder / identifier;
}

json ledger_pick(const json& args, const Environment& env) {
  return guarded([&]() -> json {
    const bool create = args.at("create").get<bool>();
    // A missing or mistyped argument throws here, before a dialog is shown, and guarded turns that
    // into the access message. The reference points into args, so nothing is copied.
    const std::string& text = args.at("text").get_ref<const std::string&>();
    const DialogFilter filter{"Budget CSV", {"csv"}};
    DialogAnswer answer;
    if (create) {
      if (!env.dialogs.save_new) throw LedgerError(messages::access);
      answer = env.dialogs.save_new(filter, "Plumo Budget.csv");
    } else {
      if (!env.dialogs.open_existing) throw LedgerError(messages::access);
      answer = env.dialogs.open_existing(filter);
    }
    // Returning before remember_link leaves an earlier link in place.
    if (answer.kind == DialogAnswer::Kind::cancelled) return nullptr;
    if (answer.kind != DialogAnswer::Kind::path) throw LedgerError(messages::access);
    const std::string& path = answer.path;
    std::string file_name = name(path);
    // Its lock file could never be created, so it could never be saved.
    if (file_name.size() > kMaxLinkedName) throw LedgerError(messages::name_too_long);
    // A pick never replaces a file, even one the save dialog offered to.
    if (create) store(path, text, std::nullopt);
    // Read before linking: if this throws, the earlier link stays.
    std::string content = read_text(path);
    remember_link(env.config_dir, path);
    return ledger_file(file_name, std::move(content));
  });
}

json ledger_read(const json&, const Environment& env) {
  return guarded([&]() -> json {
    const std::string path = selected(env.config_dir);
    std::string file_name = name(path);
    return ledger_file(file_name, read_text(path));
  });
}

json ledger_write(const json& args, const Environment& env) {
  return guarded([&]() -> json {
    const std::string& expected = args.at("expected").get_ref<const std::string&>();
    const std::string& text = args.at("text").get_ref<const std::string&>();
    const std::string path = selected(env.config_dir);
    // The expected digest stands for the text the caller last saw; ledger_pick passes nullopt
    // instead, for a file that must be new.
    store(path, text, expected);
    return nullptr;
  });
}

json ledger_forget(const json&, const Environment& env) {
  return guarded([&]() -> json {
    // With the hook set, forget_link is not called here, so dropping the link is up to the hook.
    if (env.forget) {
      env.forget();
    } else {
      forget_link(env.config_dir);
    }
    return nullptr;
  });
}
}  // namespace plumo::ledger
