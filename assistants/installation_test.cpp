/*
 * Runs connect, status, disconnect and forget_ledger on real files in a scratch home and checks
 * what is left on disk as well as the message a failure gives. The fixture's helpers derive a
 * client's paths from places_, so the tests read back the same files that the calls write. Because
 * state lives only in those files, a test makes an odd state by writing or removing one of them
 * between calls and then asks status for its view.
 */
#include "assistants/installation.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "assistants/config_entry.hpp"
#include "assistants/guarded_files.hpp"
#include "assistants/testdata/scratch_home.hpp"
#include "ledger/linked_file.hpp"

namespace plumo::assistants {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using nlohmann::json;

const std::string kNode = "/usr/local/bin/node";

class Install : public ScratchHome {
 protected:
  void SetUp() override {
    ScratchHome::SetUp();
    ledger_ = (scratch_ / "files/Budget.csv").string();
  }
  // Setup is qualified because gtest's Test class has a member function of that name, which an
  // unqualified use inside a fixture would find first.
  assistants::Setup setup(Client c) const { return client_setup(c, places_); }
  // Connects with the fixture's ledger and no summary text; despite the name it serves edit mode
  // too, but not summary mode, which needs a text.
  void connect_read(Client c, Mode mode = Mode::read) {
    connect(setup(c), kStandInScript, kNode, mode, ledger_, std::nullopt);
  }
  // Needs a grant file that exists and parses, as after a successful connect, because both
  // optionals are opened without a test.
  std::string generation(Client c) const {
    return read_grant(read_file(setup(c).grant_path()).value())->generation;
  }
  // The extra text lands right after the format value, so it must be empty or start with a comma
  // to keep the result valid JSON.
  std::string summary(std::string extra = "") const {
    return "{\n  \"format\": \"plumobudget.summary.v1\"" + extra + "\n}";
  }
  std::string ledger_;
};

// An equal number before and after a call means that no new file was put in the old one's place. A
// missing file gives 0, so two missing files would compare equal.
ino_t inode(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(Install, ConnectWritesScriptEntryAndGrant) {
  connect_read(Client::cursor);
  const assistants::Setup s = setup(Client::cursor);
  EXPECT_EQ(read_file(s.script_path()), std::string(kStandInScript));
  const json config = json::parse(read_file(s.config).value());
  EXPECT_EQ(config["mcpServers"]["plumobudget"],
            json({{"command", kNode}, {"args", {s.script_path().string(), "--managed"}}}));
  // The grant is compared byte for byte, which fixes the key order and the absence of spaces. The
  // path is pasted in unescaped, so the scratch path must hold no character that JSON escapes.
  EXPECT_EQ(read_file(s.grant_path()), R"({"mode":"read","file":")" + ledger_ +
                                           R"(","generation":")" + generation(Client::cursor) +
                                           "\"}");
  EXPECT_FALSE(fs::exists(s.summary_path()));
  for (const auto& f : {s.script_path(), s.grant_path(), s.config}) EXPECT_EQ(mode_of(f), 0600u);
  EXPECT_EQ(mode_of(s.folder), 0700u);
  EXPECT_EQ(mode_of(s.folder.parent_path()), 0700u);
  const Status st = status(s, kStandInScript);
  EXPECT_TRUE(st.managed);
  EXPECT_FALSE(st.blocked);
  EXPECT_EQ(st.mode, Mode::read);
  EXPECT_EQ(st.issue, std::nullopt);
}

TEST_F(Install, GenerationRules) {
  connect_read(Client::codex);
  const assistants::Setup s = setup(Client::codex);
  const std::string first = generation(Client::codex);
  const ino_t grant_inode = inode(s.grant_path());
  const ino_t config_inode = inode(s.config);
  // The same access again: nothing rewritten, the generation kept.
  connect_read(Client::codex);
  EXPECT_EQ(generation(Client::codex), first);
  EXPECT_EQ(inode(s.grant_path()), grant_inode);
  EXPECT_EQ(inode(s.config), config_inode);
  // Another mode, another file, or an entry that went missing: a new generation.
  connect_read(Client::codex, Mode::edit);
  const std::string edit = generation(Client::codex);
  EXPECT_NE(edit, first);
  // Only the file differs from the previous call; the test never creates it, as checking it is
  // left to the caller of connect.
  connect(s, kStandInScript, kNode, Mode::edit, (scratch_ / "other.csv").string(), std::nullopt);
  EXPECT_NE(generation(Client::codex), edit);
  connect_read(Client::codex, Mode::edit);
  const std::string again = generation(Client::codex);
  write_file(s.config, "");
  // The grant on disk still names this mode and file, so the new generation can come only from the
  // missing entry.
  connect_read(Client::codex, Mode::edit);
  EXPECT_NE(generation(Client::codex), again);
  // A text that is no grant counts as none.
  write_file(s.grant_path(),
             R"({"mode":"edit","file":")" + ledger_ + R"(","generation":"1","generation":"1"})");
  // The repeated generation key makes the text invalid, although mode and file match. The grant
  // file still exists, so the client stays managed, but no mode can be reported.
  const Status st = status(s, kStandInScript);
  EXPECT_TRUE(st.managed);
  EXPECT_EQ(st.mode, std::nullopt);
  EXPECT_EQ(st.issue, messages::connector_outdated);
  connect_read(Client::codex, Mode::edit);
  EXPECT_NE(generation(Client::codex), "1");
}

TEST_F(Install, SummaryModeStoresTheSnapshotAndReadModeRemovesIt) {
  const assistants::Setup s = setup(Client::gemini);
  connect(s, kStandInScript, kNode, Mode::summary, s.summary_path(), summary());
  EXPECT_EQ(read_file(s.summary_path()), summary());
  EXPECT_EQ(read_grant(read_file(s.grant_path()).value())->file, s.summary_path().string());
  connect_read(Client::gemini);
  EXPECT_FALSE(fs::exists(s.summary_path()));
  connect(s, kStandInScript, kNode, Mode::summary, s.summary_path(), summary(", \"x\": 1"));
  EXPECT_EQ(read_file(s.summary_path()), summary(", \"x\": 1"));
}

TEST_F(Install, ChecksBeforeWritingAnything) {
  const assistants::Setup s = setup(Client::claude);
  // The 7 counts what wraps the padding: six characters from the comma to the opening quote of the
  // value, and one closing quote. With them the text has exactly kSummaryLimit bytes.
  const std::string padding(kSummaryLimit - summary().size() - 7, ' ');
  const std::string at_limit = summary(",\"p\":\"" + padding + "\"");
  ASSERT_EQ(at_limit.size(), kSummaryLimit);
  std::string over = at_limit;
  // Three from the end is just before the quote that closes p, so the space goes inside the
  // string. The text stays valid JSON with the right format, and only its length, 524289, is
  // wrong.
  over.insert(over.size() - 3, " ");
  // The grant's size: a path that makes it exactly the limit passes.
  const std::string grant_base = grant_text({Mode::read, "", "0"});
  // The base already counts one digit of the generation, the 0, so only the further digits of a
  // real one are added. This relies on new generations having the same length.
  const std::size_t digits = new_generation().size() - 1;
  // The slash takes 1 byte and .csv takes 4, so the whole path has kGrantLimit minus the base
  // minus the further digits, and the finished grant has exactly kGrantLimit bytes.
  const std::string exact_path =
      "/" + std::string(kGrantLimit - grant_base.size() - digits - 1 - 4, 'a') + ".csv";
  struct Case {
    const char* what;
    Mode mode;
    fs::path file;
    std::optional<std::string> summary;
    // A missing or unparsable summary counts as not saved, while a text that parses but has the
    // wrong shape, size or place is invalid.
    const char* message;
  } cases[] = {
      {"summary without text", Mode::summary, s.summary_path(), std::nullopt,
       messages::connector_not_saved},
      {"summary elsewhere", Mode::summary, scratch_ / "summary.json", summary(),
       messages::summary_invalid},
      {"summary too long", Mode::summary, s.summary_path(), over, messages::summary_invalid},
      {"summary not JSON", Mode::summary, s.summary_path(), "{", messages::connector_not_saved},
      {"format a number", Mode::summary, s.summary_path(), "{\"format\":1}",
       messages::summary_invalid},
      {"an array", Mode::summary, s.summary_path(), "[\"plumobudget.summary.v1\"]",
       messages::summary_invalid},
      {"not a CSV", Mode::read, scratch_ / "Budget.txt", std::nullopt,
       messages::connector_not_saved},
      {"relative", Mode::edit, "Budget.csv", std::nullopt, messages::connector_not_saved},
      {"not UTF-8", Mode::read, scratch_ / "\xff.csv", std::nullopt, messages::connector_not_saved},
      {"grant one byte too long", Mode::read, "/a" + exact_path, std::nullopt,
       messages::path_too_long},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of([&] { connect(s, kStandInScript, kNode, c.mode, c.file, c.summary); }),
              c.message)
        << c.what;
    // The cases share one client, so a check that came only after a first write would leave a
    // folder or configuration behind and show here.
    EXPECT_FALSE(fs::exists(s.folder)) << c.what;
    EXPECT_FALSE(fs::exists(s.config)) << c.what;
  }
  connect(s, kStandInScript, kNode, Mode::summary, s.summary_path(), at_limit);
  connect(s, kStandInScript, kNode, Mode::read, exact_path, std::nullopt);
  EXPECT_EQ(read_file(s.grant_path())->size(), kGrantLimit);
}

TEST_F(Install, AConnectCutShortAtTheEntryKeepsTheEarlierGrant) {
  const assistants::Setup s = setup(Client::gemini);
  connect_read(Client::gemini);
  const std::string grant = read_file(s.grant_path()).value();
  // The client rewrites its file while a newer connector is installed in edit mode.
  const std::string theirs = "{\"theirs\": true}";
  detail::set_replace_hook([&] {
    // Plays the client saving its settings while connect is at work. The comparison keeps repeated
    // runs of the hook from writing again.
    if (read_file(s.config) != theirs) write_file(s.config, theirs);
  });
  const std::string newer = "// newer connector\n";
  // The different Node path makes the entry itself differ, so connect has to replace the
  // configuration and meets the client's change.
  const std::string got = message_of(
      [&] { connect(s, newer, "/opt/node/bin/node", Mode::edit, ledger_, std::nullopt); });
  // The hook refers to locals of this test, so it must be gone before they are.
  detail::set_replace_hook(nullptr);
  EXPECT_EQ(got, messages::settings_changed);
  // The script went first, the grant was never reached.
  EXPECT_EQ(read_file(s.script_path()), newer);
  EXPECT_EQ(read_file(s.config), theirs);
  EXPECT_EQ(read_file(s.grant_path()), grant);
  EXPECT_TRUE(temporary_files(s.config.parent_path()).empty());
  // The client's file has no entry now. The older grant alone keeps the client managed, and
  // without the entry its mode is not reported.
  const Status st = status(s, newer);
  EXPECT_TRUE(st.managed);
  EXPECT_EQ(st.mode, std::nullopt);
  EXPECT_EQ(st.issue, messages::connector_outdated);
}

TEST_F(Install, StatusOfEveryState) {
  const assistants::Setup s = setup(Client::claude_code);
  auto st = status(s, kStandInScript);
  EXPECT_FALSE(st.managed || st.blocked || st.mode || st.issue);
  // An entry without a grant, a grant without an entry.
  write_file(s.config, patch(Client::claude_code, std::nullopt, s.script_path(), kNode).text);
  st = status(s, kStandInScript);
  EXPECT_TRUE(st.managed);
  EXPECT_EQ(st.issue, messages::connector_outdated);
  fs::remove(s.config);
  write_file(s.grant_path(), grant_text({Mode::read, ledger_, "1"}));
  st = status(s, kStandInScript);
  EXPECT_TRUE(st.managed);
  EXPECT_EQ(st.mode, std::nullopt);
  EXPECT_EQ(st.issue, messages::connector_outdated);
  // Connected, then an installed script of another version.
  connect_read(Client::claude_code);
  EXPECT_EQ(status(s, kStandInScript).issue, std::nullopt);
  // Only the script differs, so the entry and grant still count and the mode is reported along
  // with the issue.
  EXPECT_EQ(status(s, "// newer connector\n").issue, messages::connector_outdated);
  EXPECT_EQ(status(s, "// newer connector\n").mode, Mode::read);
  // A customized entry or an unreadable file blocks the client.
  write_file(s.config, R"({"mcpServers":{"plumobudget":{"command":"node","args":[]}}})");
  st = status(s, kStandInScript);
  EXPECT_TRUE(st.blocked);
  EXPECT_TRUE(st.managed);
  EXPECT_EQ(st.mode, std::nullopt);
  EXPECT_EQ(st.issue, messages::entry_customized);
  fs::remove(s.grant_path());
  write_file(s.config, "{");
  st = status(s, kStandInScript);
  EXPECT_TRUE(st.blocked);
  // With the grant gone and the configuration unparsable, nothing is left that shows a connection.
  EXPECT_FALSE(st.managed);
  EXPECT_EQ(st.issue, messages::settings_unreadable);
}

TEST_F(Install, DisconnectRemovesFilesThenTheEntry) {
  const assistants::Setup s = setup(Client::cursor);
  write_file(s.config, "{\"theme\":  \"dark\"}");
  connect_read(Client::cursor);
  disconnect(s);
  EXPECT_FALSE(fs::exists(s.grant_path()));
  EXPECT_FALSE(fs::exists(s.script_path()));
  EXPECT_EQ(json::parse(read_file(s.config).value()),
            json({{"mcpServers", json::object()}, {"theme", "dark"}}));
  // Never set up: the configuration file is not even rewritten.
  const assistants::Setup never = setup(Client::gemini);
  // The double space would be lost if the text were parsed and written out again.
  write_file(never.config, "{\"a\":  1}");
  const ino_t before = inode(never.config);
  disconnect(never);
  EXPECT_EQ(inode(never.config), before);
  EXPECT_EQ(read_file(never.config), "{\"a\":  1}");
  // A customized entry: the files go, the entry stays, the message says why.
  connect_read(Client::cursor);
  // Same script and arguments as a real entry, but with another command and an added env key,
  // which together count as customized.
  const std::string custom = R"({"mcpServers":{"plumobudget":{"command":"node","args":[")" +
                             s.script_path().string() + R"(","--managed"],"env":{}}}})";
  write_file(s.config, custom);
  EXPECT_EQ(message_of([&] { disconnect(s); }), messages::entry_customized);
  EXPECT_FALSE(fs::exists(s.grant_path()));
  EXPECT_FALSE(fs::exists(s.script_path()));
  EXPECT_EQ(read_file(s.config), custom);
}

TEST_F(Install, ForgetWithdrawsReadAndEditGrantsFirst) {
  OperationLock lock;
  ledger::remember_link(places_.app_config, ledger_);
  connect_read(Client::codex, Mode::edit);
  connect_read(Client::cursor);
  const assistants::Setup gemini = setup(Client::gemini);
  connect(gemini, kStandInScript, kNode, Mode::summary, gemini.summary_path(), summary());
  // A client whose entry was customized after connecting loses its grant all the same.
  connect_read(Client::claude_code);
  const assistants::Setup claude_code = setup(Client::claude_code);
  write_file(claude_code.config,
             R"({"mcpServers":{"plumobudget":{"command":"x","args":[],"cwd":"/"}}})");

  // Called without message_of: the customized entry must not surface as a failure here, or the
  // exception would end the test.
  forget_ledger(places_, lock);
  EXPECT_FALSE(fs::exists(places_.app_config / "linked-ledger.json"));
  for (Client c : {Client::codex, Client::cursor, Client::claude_code}) {
    EXPECT_FALSE(fs::exists(setup(c).grant_path())) << json_name(c);
    EXPECT_EQ(status(setup(c), kStandInScript).mode, std::nullopt) << json_name(c);
  }
  EXPECT_FALSE(status(setup(Client::codex), kStandInScript).managed);
  EXPECT_FALSE(status(setup(Client::cursor), kStandInScript).managed);
  EXPECT_TRUE(status(claude_code, kStandInScript).blocked);
  // The summary client keeps everything.
  EXPECT_EQ(status(gemini, kStandInScript).mode, Mode::summary);
  EXPECT_TRUE(fs::exists(gemini.summary_path()));
  // Again with nothing linked: succeeds.
  EXPECT_EQ(message_of([&] { forget_ledger(places_, lock); }), "");
}

TEST_F(Install, ForgetGoesOnPastFailingClients) {
  OperationLock lock;
  ledger::remember_link(places_.app_config, ledger_);
  connect_read(Client::claude);
  // Two clients whose connector folders are links: refused, the others done.
  for (Client c : {Client::codex, Client::gemini}) {
    // The link's target is a real directory, so the refusal comes from the link itself and not
    // from a dangling path.
    fs::create_directories(scratch_ / "away" / json_name(c));
    fs::create_directories(setup(c).folder.parent_path());
    fs::create_symlink(scratch_ / "away" / json_name(c), setup(c).folder);
  }
  // Two clients fail but one message comes out, and the checks below show that the rest was still
  // done.
  EXPECT_EQ(message_of([&] { forget_ledger(places_, lock); }), messages::settings_unreadable);
  EXPECT_FALSE(fs::exists(setup(Client::claude).grant_path()));
  EXPECT_FALSE(fs::exists(places_.app_config / "linked-ledger.json"));
}

TEST_F(Install, TheOperationLockIsOnlyTried) {
  OperationLock lock;
  ledger::remember_link(places_.app_config, ledger_);
  std::string inner;
  // The inner message is caught inside the body, so the outer run ends normally and the lock is
  // free again afterwards.
  lock.run([&] { inner = message_of([&] { forget_ledger(places_, lock); }); });
  EXPECT_EQ(inner, messages::settings_changed);
  EXPECT_TRUE(fs::exists(places_.app_config / "linked-ledger.json"));
  // An ordinary message releases it; an unexpected failure breaks it for good.
  EXPECT_EQ(message_of([&] { lock.run([] { fail(messages::path_too_long); }); }),
            messages::path_too_long);
  EXPECT_EQ(message_of([&] { lock.run([] {}); }), "");
  // An exception that is not an AssistantError reaches the caller as a plain message, and the next
  // run finds the lock broken though nobody holds it.
  EXPECT_EQ(message_of([&] { lock.run([] { throw std::bad_alloc(); }); }),
            messages::connector_not_saved);
  EXPECT_EQ(message_of([&] { lock.run([] {}); }), messages::settings_changed);
}

}  // namespace
}  // namespace plumo::assistants
