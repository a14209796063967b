/*
 * Runs the three commands against a scratch home directory, a shell script posing as Node and a
 * recorded dialog. The fixture's env() builds the Environment, and each one it builds shares the
 * fixture's lock and dialog record, so a test can make several calls and then look at what was
 * asked and which files appeared. Together the tests pin the order of a connect: the link and
 * Node's presence first, then the dialog, then the linked file once more and Node's version, and
 * only after these the installation.
 */
#include "assistants/commands.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "assistants/testdata/scratch_home.hpp"
#include "ledger/linked_file.hpp"

namespace plumo::assistants {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using nlohmann::json;

// A header line and an end record with no entries between them. The cases further down that
// shorten or change this header show that a connect looks at how the file begins, not merely at
// whether it opens.
const std::string kLedgerText = "record,id,date,type,amount,category\r\nend,plumobudget.v1,\r\n";

// Starts each test with a linked, acceptable ledger and a working Node, so a test only has to
// break the one thing it is about.
class Commands : public ScratchHome {
 protected:
  void SetUp() override {
    ScratchHome::SetUp();
    node_ = (scratch_ / "bin/node").string();
    // The script leaves the file "node-ran" behind when it is executed, so the absence of that
    // file proves that Node was never started. Its answer v22.3.0 is accepted by a connect, while
    // v18.19.0 in NodeTooOldAfterTheDialog is not.
    write_file(node_,
               "#!/bin/sh\ntouch '" + (scratch_ / "node-ran").string() + "'\necho v22.3.0\n");
    fs::permissions(node_, fs::perms(0755));
    ledger_ = (scratch_ / "files/Budget.csv").string();
    write_file(ledger_, kLedgerText);
    ledger::remember_link(places_.app_config, ledger_);
  }
  // The callback captures the fixture rather than copies of its members, so answer_ and
  // during_dialog_ take effect even when a test sets them after calling this. An Environment must
  // therefore not outlive the fixture.
  Environment env() {
    return {places_, kStandInScript, NodeRuntime({node_}, std::chrono::seconds(5)),
            [this](const Confirmation& c) {
              // The dialog is recorded before the hook runs, so it counts as shown even when the
              // connect fails later. The hook plays what happens on the machine while the user is
              // still reading.
              shown_.push_back(c);
              if (during_dialog_) during_dialog_();
              return answer_;
            },
            &lock_};
  }
  // Without a third argument the snapshot is JSON null, which read and edit mode accept and
  // summary mode refuses.
  json connect_args(const char* client, const char* mode, json snapshot = nullptr) {
    return {{"client", client}, {"mode", mode}, {"snapshot", snapshot}};
  }
  std::string node_;
  std::string ledger_;
  OperationLock lock_;
  std::vector<Confirmation> shown_;
  bool answer_ = true;
  std::function<void()> during_dialog_;
};

// Comparing the dumped text instead of parsed JSON also checks the order of the members. It fixes
// the positions other tests index by as well: 0 is codex and 2 is cursor.
TEST_F(Commands, DashboardOfAMachineWithoutClients) {
  Environment e = env();
  EXPECT_EQ(
      assistant_status(json::object(), e).dump(),
      R"({"clients":[)"
      R"({"client":"codex","detected":false,"managed":false,"blocked":false,"mode":null,"issue":null},)"
      R"({"client":"claude","detected":false,"managed":false,"blocked":false,"mode":null,"issue":null},)"
      R"({"client":"cursor","detected":false,"managed":false,"blocked":false,"mode":null,"issue":null},)"
      R"({"client":"gemini","detected":false,"managed":false,"blocked":false,"mode":null,"issue":null},)"
      R"({"client":"claudeCode","detected":false,"managed":false,"blocked":false,"mode":null,"issue":null})"
      R"(],"node":true})");
  // Node is only looked for here, never run, whatever its version.
  EXPECT_FALSE(fs::exists(scratch_ / "node-ran"));
  e.node = NodeRuntime({(scratch_ / "none").string()});
  EXPECT_EQ(assistant_status(json::object(), e)["node"], false);
}

TEST_F(Commands, ConnectAndDisconnect) {
  fs::create_directories(home(".cursor"));
  EXPECT_EQ(assistant_connect(connect_args("cursor", "edit"), env()), true);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].title, "Connect Grok Build / Cursor?");
  EXPECT_EQ(shown_[0].text,
            "Read, edit and delete entries in the full linked budget, including transactions and "
            "people.\n" +
                ledger_ +
                "\n\nThe assistant may send tool results to its provider. This adds or refreshes "
                "only the Plumo Budget server. Restart the client after setup.");
  EXPECT_EQ(shown_[0].confirm, "Allow editing");
  EXPECT_EQ(shown_[0].cancel, "Cancel");
  const nlohmann::ordered_json cursor = assistant_status(json::object(), env())["clients"][2];
  EXPECT_EQ(
      cursor.dump(),
      R"({"client":"cursor","detected":true,"managed":true,"blocked":false,"mode":"edit","issue":null})");
  EXPECT_EQ(assistant_disconnect({{"client", "cursor"}}, env()), nullptr);
  EXPECT_EQ(assistant_status(json::object(), env())["clients"][2]["managed"], false);
  // Gemini was never connected here, so removing a connector that is not there must succeed
  // quietly too.
  EXPECT_EQ(assistant_disconnect({{"client", "gemini"}}, env()), nullptr);
}

TEST_F(Commands, ConfirmationTexts) {
  // The byte 0xFF cannot occur in UTF-8. The dialog text has to show it as the replacement
  // character U+FFFD, whose bytes are EF BF BD, and keep the rest of the path.
  const Confirmation read = confirmation(Client::claude, Mode::read, "/home/me/B\xff.csv");
  EXPECT_EQ(read.title, "Connect Claude Desktop?");
  EXPECT_EQ(read.text.substr(0, read.text.find('\n')),
            "Read the full linked budget, including transactions and people.");
  EXPECT_NE(read.text.find("\n/home/me/B\xef\xbf\xbd.csv\n\n"), std::string::npos);
  EXPECT_EQ(read.confirm, "Connect");
  const Confirmation summary = confirmation(Client::claude_code, Mode::summary, "");
  EXPECT_EQ(summary.text.substr(0, summary.text.find("\n\n")),
            "Read only the saved summary shown in Personal AI. Updating it is manual.");
  EXPECT_EQ(summary.confirm, "Connect");
}

// Both failures must come before the user is bothered, which is why shown_ has to stay empty
// across the two calls.
TEST_F(Commands, FailuresBeforeTheDialog) {
  Environment no_node = env();
  no_node.node = NodeRuntime({(scratch_ / "none").string()});
  EXPECT_EQ(message_of([&] { assistant_connect(connect_args("codex", "summary", "{}"), no_node); }),
            messages::node_missing);
  ledger::forget_link(places_.app_config);
  EXPECT_EQ(message_of([&] { assistant_connect(connect_args("codex", "read"), env()); }),
            ledger::messages::access);
  EXPECT_TRUE(shown_.empty());
}

// A declined dialog is an ordinary result, false, and not an error. The missing marker file also
// shows that Node's version is asked for only after the user agreed.
TEST_F(Commands, DecliningChangesNothingAndRunsNoNode) {
  answer_ = false;
  EXPECT_EQ(assistant_connect(connect_args("gemini", "read"), env()), false);
  EXPECT_FALSE(fs::exists(scratch_ / "node-ran"));
  EXPECT_FALSE(fs::exists(places_.app_config / "assistants"));
  EXPECT_FALSE(fs::exists(home(".gemini")));
}

TEST_F(Commands, TheLinkedFileIsCheckedAgainAfterTheDialog) {
  const std::string other = (scratch_ / "files/Other.csv").string();
  write_file(other, kLedgerText);
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::string message;
  } cases[] = {
      {"another file linked", [&] { ledger::remember_link(places_.app_config, other); },
       messages::ledger_unchecked},
      {"the link forgotten", [&] { ledger::forget_link(places_.app_config); },
       ledger::messages::access},
      {"emptied", [&] { write_file(ledger_, ""); }, messages::ledger_unchecked},
      {"shorter than the header", [&] { write_file(ledger_, "record,id,date,type,amount"); },
       messages::ledger_unchecked},
      {"another header", [&] { write_file(ledger_, "id,date,type,amount,category\r\n"); },
       messages::ledger_unchecked},
      {"no longer readable", [&] { fs::remove(ledger_); }, ledger::messages::access},
      {"another connect installing", [&] { during_dialog_ = nullptr; }, messages::settings_changed},
  };
  for (auto& c : cases) {
    // The previous case may have relinked, forgotten, emptied or deleted the file, so each turn
    // restores both the link and the content first.
    ledger::remember_link(places_.app_config, ledger_);
    write_file(ledger_, kLedgerText);
    during_dialog_ = c.meanwhile;
    std::string got;
    // This case holds the shared lock around the whole connect. The expected message shows that
    // the inner call gives up at once instead of waiting for a lock its own thread holds.
    if (std::string(c.what) == "another connect installing") {
      lock_.run([&] {
        got = message_of([&] { assistant_connect(connect_args("claude", "read"), env()); });
      });
    } else {
      got = message_of([&] { assistant_connect(connect_args("claude", "read"), env()); });
    }
    EXPECT_EQ(got, c.message) << c.what;
    // The directory is not cleared between cases, so this also catches a file left by an earlier
    // one.
    EXPECT_FALSE(fs::exists(places_.app_config / "assistants/claude/access.json")) << c.what;
  }
}

TEST_F(Commands, NodeTooOldAfterTheDialog) {
  write_file(node_, "#!/bin/sh\necho v18.19.0\n");
  EXPECT_EQ(message_of([&] { assistant_connect(connect_args("codex", "read"), env()); }),
            messages::node_too_old);
  // One dialog was shown, so the version check comes after it, and the missing .codex directory
  // shows that it still comes before the client's settings are touched.
  EXPECT_EQ(shown_.size(), 1u);
  EXPECT_FALSE(fs::exists(home(".codex")));
}

TEST_F(Commands, SummaryModeNeedsTheSnapshot) {
  EXPECT_EQ(message_of([&] { assistant_connect(connect_args("codex", "summary"), env()); }),
            messages::connector_not_saved);
  const std::string snapshot = R"({"format": "plumobudget.summary.v1", "month": "2026-12"})";
  EXPECT_EQ(assistant_connect(connect_args("codex", "summary", snapshot), env()), true);
  // The snapshot is stored byte for byte: the spaces after its colons would be lost if it were
  // parsed and written again.
  EXPECT_EQ(read_file(places_.app_config / "assistants/codex/summary.json"), snapshot);
  EXPECT_EQ(assistant_status(json::object(), env())["clients"][0]["mode"], "summary");
}

}  // namespace
}  // namespace plumo::assistants
