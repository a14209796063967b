// The application's eight commands: matched by exact name, each run as a task on
// a worker thread that extracts its arguments, runs its body and answers.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/bridge.hpp"
#include "desktop/tasks.hpp"

namespace plumo::app {

using nlohmann::json;

// A command body's failure; what() is the user's message, unchanged.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class ArgType { boolean, string, client, mode, optional_string };

struct ArgSpec {
  const char* name;
  ArgType type;
};

struct CommandSpec {
  std::string_view name;
  std::vector<ArgSpec> args;
  // Gets the extracted arguments (absent optional ones as null); returns the
  // result (members in the order made) or throws with the message.
  std::function<nlohmann::ordered_json(const json& args)> body;
  // In place of `body` for work that runs elsewhere (recognition on its
  // blocking workers): starts it and answers through the reply, so the command
  // worker is free at once.
  std::function<void(const json& args, desktop::Reply reply)> start = {};
};

// The eight names in the order of the command table.
const std::vector<std::string_view>& command_names();

// The bodies that exist in this build; a command without one answers that it
// is not available.
struct CommandBodies {
  using Body = std::function<nlohmann::ordered_json(const json&)>;
  Body ledger_pick, ledger_read, ledger_write, ledger_forget;
  std::function<void(const json&, desktop::Reply)> recognize_image;
  Body assistant_status, assistant_connect, assistant_disconnect;
};
std::vector<CommandSpec> command_table(CommandBodies bodies);

// Checks the call's arguments against the spec in order; the first failure's
// text ("invalid args `x` for command `y`: …"), or nullopt with `out` filled.
std::optional<std::string> extract_args(const CommandSpec& spec, const desktop::Call& call,
                                        json& out);

class Dispatcher {
 public:
  Dispatcher(std::vector<CommandSpec> commands, desktop::TaskPool& pool);
  // Takes the call when its name is one of the commands, exactly; never blocks.
  bool operator()(desktop::Call&& call, desktop::Reply reply) const;

 private:
  std::vector<CommandSpec> commands_;
  desktop::TaskPool& pool_;
};

}  // namespace plumo::app
