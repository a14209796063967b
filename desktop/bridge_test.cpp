/*
 * Feeds hand-built calls and raw JSON text to the bridge and compares the replies. A call enters
 * through Bridge::handle with a window name and a sink. For plugin keys the grants decide first,
 * then a registered service answers; other names go to the command callback. The grants come from
 * the build-time configuration, so the expected refusals depend on what it grants the main window.
 * The parser tests need no bridge: they check parse_call's result codes and the Call it fills.
 */
#include "desktop/bridge.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace plumo::desktop {
namespace {

config::Grants test_grants() { return config::load_build_time_config().grants; }

// The sink captures this, so an Answer must stay in place and outlive each Reply made from it. An
// empty optional means no reply came, which differs from a reply whose value is null.
struct Answer {
  std::optional<json> reply;
  Reply sink() {
    return Reply([this](json r) { reply = std::move(r); });
  }
};

TEST(Bridge, RefusedServiceCallsRunNoNativeCode) {
  int commands = 0;
  Bridge bridge(test_grants(), [&](Call&&, Reply r) {
    ++commands;
    r.ok(nullptr);
    return true;
  });
  int ran = 0;
  // Services exist even for keys that are not granted: the grant decides.
  for (const char* key :
       {"plugin:window|close", "plugin:fs|remove", "plugin:shell|execute", "plugin:dialog|save"})
    bridge.add_service(key, [&](const json&, Reply r) {
      ++ran;
      r.ok(nullptr);
    });
  struct Case {
    const char* window;
    const char* key;
    const char* error;
  };
  // Three rows fail for their key in the main window. The fourth fails for the window alone: the
  // same key from "main" is answered below.
  const Case refused[] = {
      {"main", "plugin:window|close", "Command plugin:window|close not allowed"},
      {"main", "plugin:fs|remove", "Command plugin:fs|remove not allowed"},
      {"main", "plugin:shell|execute", "Command plugin:shell|execute not allowed"},
      {"other", "plugin:dialog|save", "Command plugin:dialog|save not allowed"},
  };
  for (const auto& c : refused) {
    Answer a;
    bridge.handle(c.window, Call{c.key, json::object()}, a.sink());
    ASSERT_TRUE(a.reply) << c.key;
    EXPECT_EQ(*a.reply, (json{{"ok", false}, {"error", c.error}})) << c.key;
  }
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(commands, 0);

  Answer granted;
  bridge.handle("main", Call{"plugin:dialog|save", json::object()}, granted.sink());
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(*granted.reply, (json{{"ok", true}, {"value", nullptr}}));
}

TEST(Bridge, RoutesOwnCommandsWithoutGrantsAndReportsUnknownNames) {
  std::vector<std::string> seen;
  Bridge bridge(test_grants(), [&](Call&& call, Reply r) {
    // Returning false disowns the command, which the bridge turns into the "not found" reply.
    if (call.cmd != "ledger_read") return false;
    seen.push_back(call.cmd);
    r.ok("text");
    return true;
  });
  Answer own, unknown, granted_unimplemented;
  bridge.handle("main", Call{"ledger_read", json::object()}, own.sink());
  EXPECT_EQ(*own.reply, (json{{"ok", true}, {"value", "text"}}));
  bridge.handle("main", Call{"ledger_reads", json::object()}, unknown.sink());
  EXPECT_EQ(*unknown.reply, (json{{"ok", false}, {"error", "Command ledger_reads not found"}}));
  // Granted, but no service was added for it, so the call passes the grant check and ends as "not
  // found" instead of "not allowed".
  bridge.handle("main", Call{"plugin:window|is_focused", json::object()},
                granted_unimplemented.sink());
  EXPECT_EQ(*granted_unimplemented.reply,
            (json{{"ok", false}, {"error", "Command plugin:window|is_focused not found"}}));
  EXPECT_EQ(seen, std::vector<std::string>{"ledger_read"});
}

TEST(Bridge, EveryCallIsAnsweredExactlyOnce) {
  Bridge bridge(test_grants(), nullptr);
  bridge.add_service("plugin:event|listen",
                     [](const json&, Reply) { throw std::runtime_error("The event is missing."); });
  // The last Reply going away unanswered must itself send a failure, or the caller would wait
  // without end.
  bridge.add_service("plugin:event|unlisten", [](const json&, Reply) { /* drops the reply */ });
  Answer thrown, dropped;
  bridge.handle("main", Call{"plugin:event|listen", json::object()}, thrown.sink());
  EXPECT_EQ(*thrown.reply, (json{{"ok", false}, {"error", "The event is missing."}}));
  bridge.handle("main", Call{"plugin:event|unlisten", json::object()}, dropped.sink());
  ASSERT_TRUE(dropped.reply);
  EXPECT_EQ((*dropped.reply)["ok"], false);

  int answers = 0;
  {
    // Both copies share one answer: ok(1) uses it up and the late fail is ignored. The count is
    // read after the block, so an answer sent by a destructor would show too.
    Reply r([&](json) { ++answers; });
    Reply copy = r;
    r.ok(1);
    copy.fail("late");
  }
  EXPECT_EQ(answers, 1);
}

CallParse parse_only(const std::string& text) {
  Call c;
  return parse_call(text, c);
}

TEST(Bridge, ParsesPostedMessages) {
  Call c;
  EXPECT_EQ(parse_call(R"({"cmd":"ledger_read"})", c), CallParse::ok);
  EXPECT_EQ(c.args, json::object());
  EXPECT_EQ(parse_call(R"({"cmd":"x","args":{"a":1}})", c), CallParse::ok);
  EXPECT_EQ(c.args["a"], 1);
  for (const char* bad : {R"({"cmd":3})", R"(["ledger_read"])", ""})
    EXPECT_EQ(parse_only(bad), CallParse::invalid) << bad;
}

// Arguments nested past the bound are refused before any deep value exists;
// a million levels would overflow the stack of whatever recursed over them.
TEST(Bridge, RefusesDeeplyNestedArguments) {
  // The message and its args object are two levels themselves, so the text is levels + 2 deep:
  // kMaxCallDepth - 2 lands on the bound and kMaxCallDepth - 1 is one past it.
  auto nested = [](int levels) {
    return R"({"cmd":"ledger_write","args":{"text":)" + std::string(levels, '[') + "1" +
           std::string(levels, ']') + "}}";
  };
  Call c;
  EXPECT_EQ(parse_call(nested(kMaxCallDepth - 2), c), CallParse::ok);
  EXPECT_EQ(c.args["text"].size(), 1u);
  EXPECT_EQ(parse_only(nested(kMaxCallDepth - 1)), CallParse::too_deep);
  EXPECT_EQ(parse_only(nested(1000000)), CallParse::too_deep);
  std::string objects;
  for (int i = 0; i < 1000000; ++i) objects += R"({"a":)";
  objects += "1" + std::string(1000000, '}');
  EXPECT_EQ(parse_only(R"({"cmd":"x","args":)" + objects + "}"), CallParse::too_deep);
}

}  // namespace
}  // namespace plumo::desktop
