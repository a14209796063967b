/*
 * Takes a call from JSON text to a single answer: parse_call fills a Call, handle sends it to a
 * registered service or to the application's commands, and the Reply carries the result to the
 * sink. Names with the plugin: prefix go to services and never reach the command handler.
 */
#include "desktop/bridge.hpp"

#include <mutex>

#include "config/permissions.hpp"

namespace plumo::desktop {

struct Reply::State {
  Sink sink;
  std::atomic<bool> done{false};
  void answer(ordered_json reply) {
    // The exchange returns the old value in one atomic step, so of two threads answering together
    // only one calls the sink.
    if (!done.exchange(true)) sink(std::move(reply));
  }
  // Runs when the last copy of the Reply is gone. The sink must not throw here, since an exception
  // leaving this destructor ends the program.
  ~State() {
    if (!done.load())
      sink(ordered_json{{"ok", false}, {"error", "The command ended without an answer."}});
  }
};

Reply::Reply(Sink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

void Reply::ok(ordered_json value) const {
  state_->answer(ordered_json{{"ok", true}, {"value", std::move(value)}});
}

void Reply::fail(std::string message) const {
  state_->answer(ordered_json{{"ok", false}, {"error", std::move(message)}});
}

bool Reply::answered() const { return state_->done.load(); }

Bridge::Bridge(config::Grants grants, CommandHandler commands)
    : grants_(std::move(grants)), commands_(std::move(commands)) {}

void Bridge::add_service(std::string key, Service service) {
  services_[std::move(key)] = std::move(service);
}

void Bridge::handle(std::string_view window_label, Call&& call, Reply reply) const {
  if (call.cmd.rfind("plugin:", 0) == 0) {
    // The grant check comes before anything else a service could do.
    if (!config::is_granted(grants_, window_label, call.cmd)) {
      reply.fail("Command " + call.cmd + " not allowed");
      return;
    }
    auto it = services_.find(call.cmd);
    if (it == services_.end()) {
      reply.fail("Command " + call.cmd + " not found");
      return;
    }
    try {
      // The service gets a copy of the reply, so the catch can still answer; if the service had
      // answered already, that failure is dropped.
      it->second(call.args, reply);
    } catch (const std::exception& e) {
      reply.fail(e.what());
    }
    return;
  }
  std::string name = call.cmd;
  if (!commands_ || !commands_(std::move(call), reply))
    reply.fail("Command " + name + " not found");
}

CallParse parse_call(std::string_view json_text, Call& call) {
  // The depth is checked while parsing, so that no deeper value is ever built
  // (copying or dumping one recurses once per level).
  bool too_deep = false;
  json message = json::parse(
      json_text,
      [&too_deep](int depth, json::parse_event_t, json&) {
        if (depth > kMaxCallDepth) too_deep = true;
        return !too_deep;
      },
      false);
  // Tested first, because past the limit the callback discards the whole message, which would
  // otherwise be reported as invalid.
  if (too_deep) return CallParse::too_deep;
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string())
    return CallParse::invalid;
  call.cmd = std::move(message["cmd"].get_ref<std::string&>());
  if (message.contains("args")) call.args = std::move(message["args"]);
  return CallParse::ok;
}

}  // namespace plumo::desktop
