// The page <-> native bridge, independent of WebKit: one call names a command and
// its JSON arguments and is answered exactly once with {ok, value} or {ok, error}.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "config/config.hpp"

namespace plumo::desktop {

using nlohmann::json;
// Answers keep their members in the order they were made, for results whose
// member order is part of their form.
using nlohmann::ordered_json;

// The answer channel of one call. Copies share one answer; the first answer wins.
// A call whose every copy is dropped unanswered is answered with an error, so no
// page promise is left pending.
class Reply {
 public:
  using Sink = std::function<void(ordered_json reply)>;  // receives {ok, value} or {ok, error}
  explicit Reply(Sink sink);
  void ok(ordered_json value) const;
  void fail(std::string message) const;
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct Call {
  std::string cmd;
  json args = json::object();
};

// Application commands: returns whether the name was taken (then it answers).
using CommandHandler = std::function<bool(Call&& call, Reply reply)>;
// A framework service; runs only after the grant check passed.
using Service = std::function<void(const json& args, Reply reply)>;

class Bridge {
 public:
  Bridge(config::Grants grants, CommandHandler commands);
  void add_service(std::string key, Service service);
  // Routes one call from the window `window_label`.
  void handle(std::string_view window_label, Call&& call, Reply reply) const;

 private:
  config::Grants grants_;
  CommandHandler commands_;
  std::map<std::string, Service, std::less<>> services_;
};

// How deeply a call's arguments may nest ({"args": {"a": [..]}} is depth 3
// at the array). The page's own calls stay far below it.
inline constexpr int kMaxCallDepth = 32;

enum class CallParse { ok, invalid, too_deep };
inline constexpr const char* kCallTooDeep = "The command's arguments are nested too deeply.";

// Parses the JSON text of a posted message {cmd, args}, moving the arguments
// into `call` rather than copying them.
CallParse parse_call(std::string_view json_text, Call& call);

}  // namespace plumo::desktop
