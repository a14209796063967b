/*
 * Drives the command table and the Dispatcher on real task pools, with small bodies that record,
 * echo or throw. Harness waits on a promise, so a test reads the answer like a return value; the
 * tests about overlap, early release of the worker and member order build their own pool and
 * Dispatcher to control what runs when.
 */
#include "app/dispatch.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>

namespace plumo::app {
namespace {

using desktop::Call;
using desktop::Reply;

// Runs one call through a dispatcher and waits for its answer.
struct Harness {
  desktop::TaskPool pool{2};
  std::vector<std::string> ran;
  std::mutex mutex;
  // Declared after pool, because members are built in order of declaration and the Dispatcher
  // keeps a reference to the pool.
  Dispatcher dispatcher{command_table(bodies()), pool};

  CommandBodies bodies() {
    auto record = [this](const char* name) {
      return [this, name](const json& args) -> json {
        // The pool has two workers, so two bodies could append at the same time.
        std::lock_guard lock(mutex);
        ran.push_back(name);
        // Echoing the arguments shows the tests exactly what extract_args passed on.
        return args;
      };
    };
    // assistant_status and recognize_image get no body, which lets the tests see the answer of an
    // unavailable command.
    CommandBodies b;
    b.ledger_pick = record("ledger_pick");
    b.ledger_read = record("ledger_read");
    b.ledger_write = [](const json&) -> json {
      throw CommandError("The CSV changed. Check it again before saving.");
    };
    b.ledger_forget = record("ledger_forget");
    b.assistant_connect = record("assistant_connect");
    b.assistant_disconnect = record("assistant_disconnect");
    return b;
  }

  std::optional<json> call(const std::string& cmd, json args) {
    // Shared ownership keeps the callback copyable, which a lambda that owned a std::promise would
    // not be.
    auto answer = std::make_shared<std::promise<json>>();
    auto future = answer->get_future();
    bool taken = dispatcher(Call{cmd, std::move(args)},
                            Reply([answer](json r) { answer->set_value(std::move(r)); }));
    // Has to come before the wait: a call that was not taken is never answered, and get() would
    // block for good.
    if (!taken) return std::nullopt;
    return future.get();
  }
};

TEST(Dispatch, MatchesTheEightNamesExactly) {
  Harness h;
  // Being taken is all that counts here. With no arguments several of these calls answer with an
  // error, yet their names matched.
  for (auto name : command_names()) EXPECT_TRUE(h.call(std::string(name), json::object())) << name;
  // Among these are names that a match ignoring case, trimming spaces or comparing prefixes would
  // accept.
  for (const char* other :
       {"Ledger_read", "ledger_read ", " ledger_read", "ledger_rea", "ledger_readx", "assistant_",
        "assistant_statu", "ASSISTANT_STATUS", "plugin:dialog|save", "", "ledger-read"})
    EXPECT_FALSE(h.call(other, json::object())) << other;
  auto status = h.call("assistant_status", json::object());
  auto connect = h.call("assistant_connect", {{"client", "claude"}, {"mode", "read"}});
  EXPECT_EQ((*status)["error"], "The assistant connection is not available in this build.");
  EXPECT_EQ((*connect)["ok"], true);
}

TEST(Dispatch, BadArgumentsAreRefusedBeforeTheBodyRuns) {
  Harness h;
  struct Case {
    const char* cmd;
    json args;
    const char* error;
  };
  // Arguments are checked in the order of the table, so ledger_write with an empty object is
  // reported for expected and not for text.
  const Case cases[] = {
      {"ledger_write",
       {{"text", "x"}},
       "invalid args `expected` for command `ledger_write`: command ledger_write missing required "
       "key expected"},
      {"ledger_write", json::object(),
       "invalid args `expected` for command `ledger_write`: command ledger_write missing required "
       "key expected"},
      {"ledger_pick",
       {{"create", "yes"}, {"text", ""}},
       "invalid args `create` for command `ledger_pick`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"ledger_pick",
       {{"create", true}},
       "invalid args `text` for command `ledger_pick`: command ledger_pick missing required key "
       "text"},
      {"ledger_pick",
       {{"create", true}, {"text", 5}},
       "invalid args `text` for command `ledger_pick`: invalid type: integer `5`, expected a "
       "string"},
      {"recognize_image",
       {{"image", nullptr}, {"barcode", false}},
       "invalid args `image` for command `recognize_image`: invalid type: null, expected a string"},
      {"assistant_connect",
       {{"client", "claude-code"}, {"mode", "read"}},
       "invalid args `client` for command `assistant_connect`: unknown variant `claude-code`, "
       "expected one of "
       "`codex`, `claude`, `cursor`, `gemini`, `claudeCode`"},
      {"assistant_connect",
       {{"client", "claude"}, {"mode", "Edit"}},
       "invalid args `mode` for command `assistant_connect`: unknown variant `Edit`, expected one "
       "of `summary`, "
       "`read`, `edit`"},
      {"assistant_connect",
       {{"client", "claude"}, {"mode", "edit"}, {"snapshot", 3}},
       "invalid args `snapshot` for command `assistant_connect`: invalid type: integer `3`, "
       "expected a string"},
      {"assistant_disconnect",
       {{"client", 1.5}},
       "invalid args `client` for command `assistant_disconnect`: invalid type: floating point "
       "`1.5`, expected one "
       "of `codex`, `claude`, `cursor`, `gemini`, `claudeCode`"},
  };
  for (const auto& c : cases) {
    auto r = h.call(c.cmd, c.args);
    ASSERT_TRUE(r) << c.cmd;
    // Compares the whole answer, so a value sent beside the error would fail as well.
    EXPECT_EQ(*r, (json{{"ok", false}, {"error", c.error}})) << c.cmd << " " << c.args;
  }
  // One check covers all the cases, since a recording body would have left its name. The body of
  // ledger_write does not record, but its own message would have shown up in the comparison above.
  EXPECT_TRUE(h.ran.empty());
}

TEST(Dispatch, ArgumentsReachTheBodyAndItsMessagePassesUnchanged) {
  Harness h;
  // The key extra is not in the spec, and the echoed value shows that it was dropped before the
  // body ran.
  EXPECT_EQ(*h.call("ledger_pick", {{"create", false}, {"text", "a"}, {"extra", 1}}),
            (json{{"ok", true}, {"value", {{"create", false}, {"text", "a"}}}}));
  // snapshot absent and null both mean none; a client may come in object form.
  EXPECT_EQ((*h.call("assistant_connect",
                     {{"client", "codex"}, {"mode", "summary"}}))["value"]["snapshot"],
            nullptr);
  EXPECT_EQ((*h.call("assistant_connect", {{"client", "codex"},
                                           {"mode", "summary"},
                                           {"snapshot", nullptr}}))["value"]["snapshot"],
            nullptr);
  EXPECT_EQ(
      (*h.call("assistant_disconnect", {{"client", {{"claudeCode", nullptr}}}}))["value"]["client"],
      "claudeCode");
  // Both arguments are valid, so this text comes from the body's CommandError and not from the
  // argument check.
  EXPECT_EQ(*h.call("ledger_write", {{"expected", "0"}, {"text", "x"}}),
            (json{{"ok", false}, {"error", "The CSV changed. Check it again before saving."}}));
  EXPECT_EQ((*h.call("recognize_image", {{"image", "x"}, {"barcode", true}}))["error"],
            "Receipt recognition is not available in this build.");
}

TEST(Dispatch, CallsRunOffTheCallingThreadAndIndependently) {
  desktop::TaskPool pool(2);
  std::mutex m;
  std::condition_variable cv;
  int inside = 0;
  CommandBodies b;
  // Each body waits until both are inside: only possible if they overlap.
  b.ledger_read = [&](const json&) -> json {
    std::unique_lock lock(m);
    ++inside;
    cv.notify_all();
    // The time limit makes a pool that runs calls one after another fail instead of hang: the
    // first body would give up after five seconds and return 1, where 2 is expected below.
    cv.wait_for(lock, std::chrono::seconds(5), [&] { return inside == 2; });
    return inside;
  };
  Dispatcher d(command_table(b), pool);
  std::promise<json> p1, p2;
  auto caller = std::this_thread::get_id();
  EXPECT_TRUE(d(Call{"ledger_read", json::object()}, Reply([&](json r) { p1.set_value(r); })));
  EXPECT_TRUE(d(Call{"ledger_read", json::object()}, Reply([&](json r) { p2.set_value(r); })));
  EXPECT_EQ(p1.get_future().get()["value"], 2);
  EXPECT_EQ(p2.get_future().get()["value"], 2);
  EXPECT_EQ(caller, std::this_thread::get_id());
}

TEST(Dispatch, AStartedCommandLeavesTheWorkerFree) {
  // One worker: ledger_read can only answer if recognize_image gave it back.
  desktop::TaskPool pool(1);
  // Carries the Reply out of the start function, so the test can answer long after that function
  // has returned.
  std::promise<desktop::Reply> started;
  CommandBodies b;
  b.ledger_read = [](const json&) -> json { return "read"; };
  b.recognize_image = [&](const json& args, desktop::Reply reply) {
    EXPECT_EQ(args, (json{{"image", "x"}, {"barcode", false}}));
    started.set_value(reply);
  };
  Dispatcher d(command_table(b), pool);
  std::promise<json> recognized, read;
  d(Call{"recognize_image", {{"image", "x"}, {"barcode", false}}},
    Reply([&](json r) { recognized.set_value(r); }));
  // Waits until the start function has run, so ledger_read is queued only after the single worker
  // has taken the first command.
  auto reply = started.get_future().get();
  d(Call{"ledger_read", json::object()}, Reply([&](json r) { read.set_value(r); }));
  // The first call is still unanswered here, so this value can arrive only if the worker went on
  // to the next task.
  EXPECT_EQ(read.get_future().get()["value"], "read");
  // The kept Reply is used from the test's thread, which shows that an answer is not tied to the
  // worker that started the command.
  reply.ok("text");
  EXPECT_EQ(recognized.get_future().get()["value"], "text");
}

TEST(Dispatch, AResultKeepsTheMemberOrderItWasMadeIn) {
  desktop::TaskPool pool{1};
  CommandBodies b;
  b.assistant_status = [](const json&) {
    // ordered_json keeps the order of insertion, while plain json sorts its keys. A conversion to
    // plain json on the way to the reply would give a, clients, node, and the text below would
    // differ.
    return nlohmann::ordered_json{
        {"clients", nlohmann::ordered_json::array()}, {"node", true}, {"a", 1}};
  };
  Dispatcher d{command_table(std::move(b)), pool};
  std::promise<std::string> text;
  d(Call{"assistant_status", json::object()},
    Reply([&](nlohmann::ordered_json r) { text.set_value(r.dump()); }));
  EXPECT_EQ(text.get_future().get(), R"({"ok":true,"value":{"clients":[],"node":true,"a":1}})");
}

}  // namespace
}  // namespace plumo::app
