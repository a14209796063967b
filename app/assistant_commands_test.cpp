/*
 * Runs the ledger's forget command on real files in a scratch folder. It must remove both the link
 * and a client's stored read grant, and it must fail with the assistants' own message when the
 * client's folder is a symbolic link. The fixture redirects the environment variables before the
 * test body and restores them afterwards.
 */
#include "app/assistant_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "ledger/linked_file.hpp"

namespace plumo::app {
namespace {

namespace fs = std::filesystem;

// The user's folders pointed at a scratch folder for one test.
class UserFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "assistant-commands-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the created folder's name from
    // here on.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // In canonical form, a temporary folder that is itself reached through a link adds no link to
    // the paths under test.
    scratch_ = fs::canonical(pattern);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
    ::setenv("HOME", (scratch_ / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch_ / "home/.config").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    fs::remove_all(scratch_);
  }
  fs::path scratch_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(UserFolders, ForgettingTheLedgerWithdrawsReadGrants) {
  const fs::path app = scratch_ / "home/.config/com.example.app";
  const fs::path grant = app / "assistants/cursor/access.json";
  ledger::remember_link(app, (scratch_ / "Budget.csv").string());
  fs::create_directories(grant.parent_path());
  std::ofstream(grant) << R"({"mode":"read","file":"/x/Budget.csv","generation":"1"})";

  CommandBodies bodies;
  ledger::Environment env;
  // Both sides must reach the same folder: the ledger through config_dir, the assistants through
  // the identifier com.example.app below XDG_CONFIG_HOME.
  env.config_dir = app;
  add_assistant_commands(bodies, env, {"com.example.app", {}, nullptr});
  ASSERT_TRUE(bodies.assistant_status && bodies.assistant_connect && bodies.assistant_disconnect);
  EXPECT_EQ(ledger::ledger_forget(json::object(), env), nullptr);
  EXPECT_FALSE(fs::exists(app / "linked-ledger.json"));
  EXPECT_FALSE(fs::exists(grant));
  // Its messages reach the page unchanged, not as the linked file's catch-all.
  fs::remove_all(app / "assistants/cursor");
  fs::create_symlink(scratch_, app / "assistants/cursor");
  try {
    ledger::ledger_forget(json::object(), env);
    ADD_FAILURE() << "a connector folder that is a link was accepted";
  } catch (const ledger::LedgerError& e) {
    EXPECT_STREQ(e.what(),
                 "Could not safely read this client\u2019s settings. Check the file or use manual "
                 "setup.");
  }
}

}  // namespace
}  // namespace plumo::app
