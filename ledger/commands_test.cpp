/*
 * Drives the commands against real files in a scratch folder, with fake dialogs that record each
 * request and return a preset answer. A typical test sets answer_, calls a command, then compares
 * the returned JSON or the error message, the files and the remembered link. A separate test
 * checks how the configuration folder is chosen by changing the environment variables of the
 * process.
 */
#include "ledger/commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "ledger/linked_file.hpp"
#include "ledger/testdata/ledger_fixture.hpp"

namespace plumo::ledger {
namespace {

using namespace plumo::ledger::testing;
using nlohmann::json;

class Commands : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    env_.config_dir = at("config/plumo");
    // Capturing this means answer_ is read when the dialog is shown, so a test can change it
    // between calls without rebuilding env_.
    env_.dialogs.open_existing = [this](const DialogFilter& filter) {
      shown_.push_back("open " + filter.name + " " + filter.extensions.at(0));
      return answer_;
    };
    env_.dialogs.save_new = [this](const DialogFilter& filter, const std::string& suggested) {
      shown_.push_back("save " + filter.name + " " + filter.extensions.at(0) + " " + suggested);
      return answer_;
    };
  }
  std::string link_file() const { return at("config/plumo/linked-ledger.json"); }
  std::string fails(const std::function<void()>& call) { return message_of(call); }

  Environment env_;
  DialogAnswer answer_;
  std::vector<std::string> shown_;
};

TEST_F(Commands, PickCreatesANewFileAndRemembersIt) {
  const std::string text = small_ledger();
  answer_ = DialogAnswer::chosen(at("Plumo Budget.csv"));
  json result = ledger_pick({{"create", true}, {"text", text}}, env_);
  // Comparing the whole list also shows that just one dialog ran, and that it was the save dialog.
  EXPECT_EQ(shown_, std::vector<std::string>{"save Budget CSV csv Plumo Budget.csv"});
  EXPECT_EQ(result.dump(), json::object({{"name", "Plumo Budget.csv"}, {"text", text}}).dump());
  // The brace, the quoted key, the colon and the quoted file name make 1 + 6 + 1 + 18 = 26
  // characters, so "name" comes before "text".
  EXPECT_EQ(result.dump().substr(0, 26), "{\"name\":\"Plumo Budget.csv\"");
  EXPECT_EQ(read_file(at("Plumo Budget.csv")), text);
  EXPECT_EQ(mode_of(at("Plumo Budget.csv")), 0600u);
  // The link file holds the full path as a bare JSON string, not an object.
  EXPECT_EQ(read_file(link_file()), json(at("Plumo Budget.csv")).dump());
  EXPECT_EQ(mode_of(link_file()), 0600u);

  // No path is passed, so an equal result shows that the read found the file through the link.
  EXPECT_EQ(ledger_read(json::object(), env_), result);
  const std::string next = small_ledger("next");
  // The file still holds text, so its digest matches and the write goes through. The same digest
  // is stale for the next write, which must fail and leave the file alone.
  EXPECT_EQ(ledger_write({{"expected", digest(text)}, {"text", next}}, env_), nullptr);
  EXPECT_EQ(read_file(at("Plumo Budget.csv")), next);
  // The interface's copy is now older than the file.
  EXPECT_EQ(fails([&] {
              ledger_write({{"expected", digest(text)}, {"text", text}}, env_);
            }),
            messages::changed);
  EXPECT_EQ(read_file(at("Plumo Budget.csv")), next);
}

TEST_F(Commands, PickOpensAnyUtf8CsvWithoutJudgingIt) {
  // The content has no ledger header and the extension is in capitals; opening accepts both,
  // whereas creating refuses text that is not a ledger.
  write_file(at("notes.CSV"), "just some notes, caf\xc3\xa9\n");
  answer_ = DialogAnswer::chosen(at("notes.CSV"));
  json result = ledger_pick({{"create", false}, {"text", ""}}, env_);
  EXPECT_EQ(shown_, std::vector<std::string>{"open Budget CSV csv"});
  EXPECT_EQ(result["name"], "notes.CSV");
  EXPECT_EQ(result["text"], "just some notes, caf\xc3\xa9\n");
  EXPECT_EQ(read_file(link_file()), json(at("notes.CSV")).dump());
}

TEST_F(Commands, AFailedOrCancelledPickKeepsTheEarlierLink) {
  write_file(at("first.csv"), small_ledger());
  answer_ = DialogAnswer::chosen(at("first.csv"));
  ledger_pick({{"create", false}, {"text", ""}}, env_);
  // The baseline: after each case below the link file must still hold exactly these bytes.
  const std::string earlier = read_file(link_file());
  write_file(at("taken.csv"), "someone's file");
  write_file(at("huge.csv"), ledger_text(kSizeLimit + 1));
  // One byte past what a lock file name can hold.
  const std::string too_long = std::string(kMaxLinkedName - 3, 'n') + ".csv";
  // The file exists, so the open case can fail only for its name, not because the file is missing.
  write_file(at(too_long), small_ledger());

  struct Case {
    bool create;
    std::string text;
    DialogAnswer answer;
    json result;  // null, or the message
  };
  // Cancelling gives null and the other answers give a message. The last case adds one more letter
  // to get a name that is not on disk yet, so the create path meets the length check too.
  const std::vector<Case> cases = {
      {true, small_ledger(), DialogAnswer::cancelled(), nullptr},
      {false, "", DialogAnswer::cancelled(), nullptr},
      {true, small_ledger(), DialogAnswer::no_path(), messages::access},
      {false, "", DialogAnswer::chosen(at("first.txt")), messages::not_csv},
      {false, "", DialogAnswer::chosen(at("missing.csv")), messages::access},
      {false, "", DialogAnswer::chosen(at("huge.csv")), messages::not_regular},
      {true, kHeader, DialogAnswer::chosen(at("new.csv")), messages::not_ledger},
      {true, small_ledger(), DialogAnswer::chosen(at("taken.csv")), messages::name_taken},
      {false, "", DialogAnswer::chosen(at(too_long)), messages::name_too_long},
      {true, small_ledger(), DialogAnswer::chosen(at("m" + too_long)), messages::name_too_long},
  };
  for (const auto& c : cases) {
    answer_ = c.answer;
    json got;
    try {
      got = ledger_pick({{"create", c.create}, {"text", c.text}}, env_);
    } catch (const LedgerError& e) {
      // The message goes into the same variable as a normal result, so one comparison covers both
      // outcomes.
      got = e.what();
    }
    EXPECT_EQ(got, c.result) << c.answer.path;
    EXPECT_EQ(read_file(link_file()), earlier);
  }
  EXPECT_EQ(read_file(at("taken.csv")), "someone's file");
  // Neither "new.csv" nor the name starting with "m" is listed: a refused create leaves no ledger,
  // lock or temporary file behind.
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"config", "first.csv", "huge.csv", too_long, "taken.csv"}));
}

TEST_F(Commands, TheLongestLinkableNameIsSavedUnderItsLock) {
  // Here the 4 characters of ".csv" bring the name to exactly kMaxLinkedName, the longest that
  // ledger_pick lets through.
  const std::string longest = std::string(kMaxLinkedName - 4, 'n') + ".csv";
  answer_ = DialogAnswer::chosen(at(longest));
  ledger_pick({{"create", true}, {"text", small_ledger()}}, env_);
  const std::string next = small_ledger("next");
  EXPECT_EQ(ledger_write({{"expected", digest(small_ledger())}, {"text", next}}, env_), nullptr);
  EXPECT_EQ(read_file(at(longest)), next);
  // The listing has only the configuration folder and the ledger, so the lock file is gone once
  // the write is done.
  EXPECT_EQ(entries(), (std::vector<std::string>{"config", longest}));
}

TEST_F(Commands, ReadAndWriteNeedALink) {
  // Well-formed arguments, so that the failures below come from the missing link and not from
  // reading the arguments.
  const json write_args = {{"expected", digest(small_ledger())}, {"text", small_ledger()}};
  EXPECT_EQ(fails([&] { ledger_read(json::object(), env_); }), messages::access);
  EXPECT_EQ(fails([&] { ledger_write(write_args, env_); }), messages::access);
  // Forgetting with nothing linked is fine.
  EXPECT_EQ(ledger_forget(json::object(), env_), nullptr);

  write_file(at("b.csv"), small_ledger());
  answer_ = DialogAnswer::chosen(at("b.csv"));
  ledger_pick({{"create", false}, {"text", ""}}, env_);
  EXPECT_EQ(ledger_forget(json::object(), env_), nullptr);
  EXPECT_FALSE(exists(link_file()));
  EXPECT_EQ(fails([&] { ledger_read(json::object(), env_); }), messages::access);
  EXPECT_EQ(fails([&] { ledger_write(write_args, env_); }), messages::access);
  // Forgetting drops the link only; the ledger itself stays as it was.
  EXPECT_EQ(read_file(at("b.csv")), small_ledger());

  Environment nowhere = env_;
  // An empty path stands for a configuration folder that could not be determined.
  nowhere.config_dir.clear();
  EXPECT_EQ(fails([&] { ledger_read(json::object(), nowhere); }), messages::access);
}

TEST_F(Commands, ForgetRunsTheInjectedOperationWhenThereIsOne) {
  int runs = 0;
  env_.forget = [&] {
    ++runs;
    // Thrown from inside guarded, this text must arrive word for word and not as the access
    // message. It also shows that an error from the hook reaches the caller.
    throw LedgerError("The client settings changed. Close its settings window and try again.");
  };
  EXPECT_EQ(fails([&] { ledger_forget(json::object(), env_); }),
            "The client settings changed. Close its settings window and try again.");
  EXPECT_EQ(runs, 1);
}

// The dispatcher refuses bad arguments with their own texts; a call that
// comes round it still fails cleanly, before any dialog or file work.
TEST_F(Commands, ArgumentsPastTheDispatcherFailWithTheAccessMessage) {
  struct Case {
    std::function<json(const json&, const Environment&)> command;
    json args;
  };
  // These cover a missing member, wrong types, a null text and arguments that are no object at
  // all. The JSON library throws its own exceptions for them, which guarded converts.
  const std::vector<Case> cases = {
      {ledger_write, json::object()},
      {ledger_write, {{"expected", 7}, {"text", "x"}}},
      {ledger_pick, {{"create", "yes"}, {"text", "x"}}},
      {ledger_pick, {{"create", false}, {"text", nullptr}}},
      {ledger_pick, json::array()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fails([&] { c.command(c.args, env_); }), messages::access) << c.args.dump();
  }
  // The fake dialogs record each call, so an empty list proves that ledger_pick read its arguments
  // before showing one.
  EXPECT_TRUE(shown_.empty());
}

TEST(ConfigFolder, FollowsTheXdgRules) {
  const char* saved_xdg = std::getenv("XDG_CONFIG_HOME");
  const char* saved_home = std::getenv("HOME");
  // Copied because setenv and unsetenv may invalidate what getenv returned; from here on the two
  // pointers only tell whether a variable was set.
  const std::string xdg = saved_xdg ? saved_xdg : "";
  const std::string home = saved_home ? saved_home : "";
  ::setenv("HOME", "/home/me", 1);
  ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
  // An absolute XDG_CONFIG_HOME wins over HOME, and no ".config" is added to it.
  EXPECT_EQ(default_config_folder("app.id"), std::filesystem::path("/xdg/app.id"));
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(default_config_folder("app.id"), std::filesystem::path("/home/me/.config/app.id"));
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(default_config_folder("app.id"), std::filesystem::path("/home/me/.config/app.id"));
  // A relative HOME is not taken as a folder; the password database's is.
  ::setenv("HOME", "home/me", 1);
  auto from_passwd = default_config_folder("app.id");
  ASSERT_TRUE(from_passwd);
  // The folder depends on the account that runs the test, so only its being absolute can be
  // checked.
  EXPECT_TRUE(from_passwd->is_absolute()) << *from_passwd;
  // A variable that was unset is unset again, not left as an empty string.
  saved_xdg ? ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  saved_home ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
}  // namespace plumo::ledger
