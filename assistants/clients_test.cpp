/*
 * Checks the paths and detection that client_setup works out, the folders Places::of_user takes
 * from the environment, and the names client_named accepts. The tests build files, folders and
 * links in the fixture's scratch tree, then let client_setup probe them through places_.
 * Table-driven cases share that tree, so it has to be emptied between them. The environment test
 * changes process-wide variables and puts them back before it checks its results.
 */
#include "assistants/clients.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "assistants/testdata/scratch_home.hpp"

namespace plumo::assistants {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class Clients : public ScratchHome {
 protected:
  // Leaves home and root empty, so that a marker made by one case cannot make the next one count
  // as detected. The case where .claude must not mark Claude runs after cases that made
  // config_home/Claude, so it relies on config_home being cleared here too.
  void reset() {
    fs::remove_all(places_.home);
    fs::remove_all(places_.root);
    fs::create_directories(places_.home);
    fs::create_directories(places_.root);
  }
};

TEST_F(Clients, PathsOfEveryClient) {
  const fs::path app = places_.app_config / "assistants";
  struct Case {
    Client client;
    fs::path config;
    fs::path folder;
  } cases[] = {
      {Client::codex, home(".codex/config.toml"), app / "codex"},
      {Client::claude, places_.config_home / "Claude/claude_desktop_config.json", app / "claude"},
      {Client::cursor, home(".cursor/mcp.json"), app / "cursor"},
      {Client::gemini, home(".gemini/settings.json"), app / "gemini"},
      {Client::claude_code, home(".claude.json"), app / "claude-code"},
  };
  // Nothing has been made in the scratch tree by this test, so every probe fails and detected
  // stays false.
  for (const auto& c : cases) {
    const assistants::Setup s = client_setup(c.client, places_);
    EXPECT_EQ(s.config, c.config);
    EXPECT_EQ(s.folder, c.folder);
    EXPECT_FALSE(s.detected) << json_name(c.client);
    EXPECT_FALSE(fs::exists(s.folder)) << "a setup creates nothing";
  }
}

TEST_F(Clients, DetectedByFileMarkerOrInstalledApplication) {
  // These only build closures; nothing is created until make() runs, after reset(). The path is
  // captured by value because the parameter is gone by then.
  auto dir = [](fs::path p) { return [p] { fs::create_directories(p); }; };
  auto file = [](fs::path p) { return [p] { write_file(p, "{}"); }; };
  // The false cases pin the kind and exact name each probe wants: /opt/Cursor must be a folder,
  // and Codex.app is not Codex.AppImage. A folder at .claude.json is not a regular file, and no
  // .claude folder is there to mark the client instead.
  struct Case {
    const char* what;
    Client client;
    std::function<void()> make;
    bool detected;
  } cases[] = {
      {"codex by an empty .codex", Client::codex, dir(home(".codex")), true},
      {"codex by ChatGPT.AppImage", Client::codex, file(home("Applications/ChatGPT.AppImage")),
       true},
      {"codex by /opt/Codex", Client::codex, dir(places_.root / "opt/Codex"), true},
      {"codex by an AppImage folder of another name", Client::codex,
       file(home("Applications/Codex.app")), false},
      {"claude by its file", Client::claude,
       file(places_.config_home / "Claude/claude_desktop_config.json"), true},
      {"claude by its settings folder", Client::claude, dir(places_.config_home / "Claude"), true},
      {"claude by /opt/Claude", Client::claude, dir(places_.root / "opt/Claude"), true},
      {".claude marks Claude Code, not Claude", Client::claude, dir(home(".claude")), false},
      {"Claude Code by .claude", Client::claude_code, dir(home(".claude")), true},
      {"Claude Code by its file", Client::claude_code, file(home(".claude.json")), true},
      {"cursor by Grok Build in /opt", Client::cursor, dir(places_.root / "opt/Grok Build"), true},
      {"cursor by a file where /opt/Cursor should be a folder", Client::cursor,
       file(places_.root / "opt/Cursor"), false},
      {"gemini has no application names", Client::gemini, dir(places_.root / "opt/Gemini"), false},
      {"a folder at the configuration path is no file", Client::gemini,
       dir(home(".gemini/settings.json")), true},  // but .gemini is the marker
      {"a folder at the configuration path alone", Client::claude_code, dir(home(".claude.json")),
       false},
  };
  for (const auto& c : cases) {
    reset();
    c.make();
    EXPECT_EQ(client_setup(c.client, places_).detected, c.detected) << c.what;
  }
}

TEST_F(Clients, LinkToTheConfigurationFileCounts) {
  write_file(scratch_ / "kept/mcp.json", "{}");
  fs::create_directories(places_.config_home / "Claude");
  fs::create_symlink(scratch_ / "kept/mcp.json",
                     places_.config_home / "Claude/claude_desktop_config.json");
  // The first probe uses stat, which follows the link and sees the regular file it points to.
  EXPECT_TRUE(client_setup(Client::claude, places_).detected);
}

// Home and config_home are checked before anything else, whichever of them the client's file is
// based on; app_config is checked last, with its own message.
TEST_F(Clients, MissingFolders) {
  Places no_home = places_;
  no_home.home.clear();
  EXPECT_EQ(message_of([&] { client_setup(Client::codex, no_home); }),
            messages::settings_unreadable);
  Places relative = places_;
  // A relative path is refused just like an empty one.
  relative.config_home = "config";
  EXPECT_EQ(message_of([&] { client_setup(Client::claude, relative); }),
            messages::settings_unreadable);
  Places no_app = places_;
  no_app.app_config.clear();
  EXPECT_EQ(message_of([&] { client_setup(Client::gemini, no_app); }),
            messages::connector_not_saved);
}

TEST_F(Clients, TheUsersFoldersWithRepeatedSlashes) {
  // The connector folds them when it looks for its summary beside itself, so
  // the paths written into a grant must be folded the same way.
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}};
  // The value is copied into a string, since setenv may invalidate the pointer getenv returned.
  for (auto& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v;
  const std::string top = scratch_.string();
  ::setenv("HOME", (top + "//home/").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (top + "//home///.config").c_str(), 1);
  const Places got = Places::of_user("com.example.app");
  ::setenv("XDG_CONFIG_HOME", (top + "/home/.config/../.config").c_str(), 1);
  const Places dotted = Places::of_user("com.example.app");
  // An empty optional means the variable was not set before, so it is unset again rather than set
  // to an empty string.
  for (const auto& s : saved)
    s.value ? ::setenv(s.name, s.value->c_str(), 1) : ::unsetenv(s.name);
  // Folding keeps one trailing slash: "//home/" after the top folder becomes "/home/".
  EXPECT_EQ(got.home.string(), top + "/home/");
  EXPECT_EQ(got.config_home.string(), top + "/home/.config");
  EXPECT_EQ(got.app_config.string(), top + "/home/.config/com.example.app");
  EXPECT_EQ(client_setup(Client::gemini, got).summary_path().string(),
            top + "/home/.config/com.example.app/assistants/gemini/summary.json");
  // Dots are not resolved here: the guarded helpers refuse such a folder.
  EXPECT_EQ(dotted.app_config.string(), top + "/home/.config/../.config/com.example.app");
}

TEST(ClientNames, ExactJsonNamesOnly) {
  EXPECT_EQ(client_named("claudeCode"), Client::claude_code);
  EXPECT_EQ(client_named("codex"), Client::codex);
  // The match is exact: "claude-code" is the folder key, not the JSON name, and "codex " fails on
  // its trailing space.
  for (const char* name : {"Claude", "claude-code", "claude_code", "", "codex "})
    EXPECT_EQ(client_named(name), std::nullopt) << name;
  EXPECT_EQ(label(Client::cursor), "Grok Build / Cursor");
}

}  // namespace
}  // namespace plumo::assistants
