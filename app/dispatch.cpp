/*
 * Finds the table entry for a call's command name and runs it on the task pool, answering through
 * the Reply. command_table joins names, argument lists and bodies. The Dispatcher looks the name
 * up on the calling thread; the queued task then lets extract_args build a checked argument object
 * before a body sees it. A command without a body gets one that throws, so it still checks its
 * arguments first and then answers with an error.
 */
#include "app/dispatch.hpp"

#include <memory>

#include "assistants/clients.hpp"
#include "assistants/grant.hpp"

namespace plumo::app {
namespace {

// The JSON names the assistant commands accept, from the assistants' own tables.
template <typename Values>
std::vector<std::string_view> names_of(const Values& values) {
  // The result is kept in tables at namespace scope, so json_name has to return text that lives as
  // long as the program.
  std::vector<std::string_view> names;
  for (auto v : values) names.push_back(assistants::json_name(v));
  return names;
}
const std::vector<std::string_view> kClients = names_of(assistants::kClients);
const std::vector<std::string_view> kModes = names_of(assistants::kModes);

// Words a value for the type errors. Numbers, booleans and strings show their content, the strings
// quoted and escaped by dump(); arrays and objects appear only as "sequence" and "map", so their
// content stays out of the message.
std::string describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case json::value_t::string:
      return "string " + v.dump();
    case json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

std::string one_of(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i)
    out += (i ? ", `" : "`") + std::string(names[i]) + "`";
  return out;
}

// A variant name as a string, or as an object with one member whose value is null.
std::optional<std::string> variant(const json& v, const std::vector<std::string_view>& names,
                                   std::string& reason) {
  std::string name;
  if (v.is_string()) {
    name = v.get<std::string>();
  } else if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) {
    // An object with the single member claudeCode set to null gives the same name as the string
    // "claudeCode". A second member or another value ends in the type error below.
    name = v.begin().key();
  } else {
    reason = "invalid type: " + describe(v) + ", expected one of " + one_of(names);
    return std::nullopt;
  }
  for (auto n : names)
    if (n == name) return name;
  reason = "unknown variant `" + name + "`, expected one of " + one_of(names);
  return std::nullopt;
}

CommandBodies::Body unavailable(const char* what) {
  std::string message = std::string(what) + " is not available in this build.";
  return [message](const json&) -> nlohmann::ordered_json { throw CommandError(message); };
}

}  // namespace

const std::vector<std::string_view>& command_names() {
  static const std::vector<std::string_view> names = {
      "ledger_pick",     "ledger_read",      "ledger_write",      "ledger_forget",
      "recognize_image", "assistant_status", "assistant_connect", "assistant_disconnect"};
  return names;
}

std::vector<CommandSpec> command_table(CommandBodies b) {
  // Calling an empty std::function would throw std::bad_function_call, whose text means nothing to
  // the user, so an empty body is replaced while the table is built.
  auto or_else = [](CommandBodies::Body body, const char* what) {
    return body ? std::move(body) : unavailable(what);
  };
  const char* linked = "The linked CSV file";
  const char* receipts = "Receipt recognition";
  const char* assistants = "The assistant connection";
  // recognize_image is the one entry with both a body and a start function. The Dispatcher prefers
  // start when it is set, so the unavailable body answers only when none was supplied.
  return {
      {"ledger_pick",
       {{"create", ArgType::boolean}, {"text", ArgType::string}},
       or_else(b.ledger_pick, linked)},
      {"ledger_read", {}, or_else(b.ledger_read, linked)},
      {"ledger_write",
       {{"expected", ArgType::string}, {"text", ArgType::string}},
       or_else(b.ledger_write, linked)},
      {"ledger_forget", {}, or_else(b.ledger_forget, linked)},
      {"recognize_image",
       {{"image", ArgType::string}, {"barcode", ArgType::boolean}},
       unavailable(receipts),
       std::move(b.recognize_image)},
      {"assistant_status", {}, or_else(b.assistant_status, assistants)},
      {"assistant_connect",
       {{"client", ArgType::client},
        {"mode", ArgType::mode},
        {"snapshot", ArgType::optional_string}},
       or_else(b.assistant_connect, assistants)},
      {"assistant_disconnect",
       {{"client", ArgType::client}},
       or_else(b.assistant_disconnect, assistants)},
  };
}

std::optional<std::string> extract_args(const CommandSpec& spec, const desktop::Call& call,
                                        json& out) {
  // Only keys named in the spec are copied into out, so extra keys from the page do not reach a
  // body. After a failure out may hold the arguments accepted so far and must not be used.
  out = json::object();
  std::string cmd(spec.name);
  for (const auto& arg : spec.args) {
    auto fail = [&](const std::string& reason) {
      return "invalid args `" + std::string(arg.name) + "` for command `" + cmd + "`: " + reason;
    };
    // Arguments that are not an object count as having no keys, so null still fits a command that
    // takes none.
    bool present = call.args.is_object() && call.args.contains(arg.name);
    if (!present) {
      if (arg.type == ArgType::optional_string) {
        out[arg.name] = nullptr;
        continue;
      }
      return fail("command " + cmd + " missing required key " + arg.name);
    }
    const json& v = call.args.at(arg.name);
    std::string reason;
    switch (arg.type) {
      case ArgType::boolean:
        if (!v.is_boolean()) return fail("invalid type: " + describe(v) + ", expected a boolean");
        out[arg.name] = v;
        break;
      case ArgType::string:
        if (!v.is_string()) return fail("invalid type: " + describe(v) + ", expected a string");
        out[arg.name] = v;
        break;
      case ArgType::optional_string:
        if (!v.is_string() && !v.is_null())
          return fail("invalid type: " + describe(v) + ", expected a string");
        out[arg.name] = v;
        break;
      case ArgType::client:
      case ArgType::mode: {
        auto name = variant(v, arg.type == ArgType::client ? kClients : kModes, reason);
        if (!name) return fail(reason);
        // Stores the bare name even when the object form was sent, so bodies handle one form.
        out[arg.name] = *name;
        break;
      }
    }
  }
  return std::nullopt;
}

Dispatcher::Dispatcher(std::vector<CommandSpec> commands, desktop::TaskPool& pool)
    : commands_(std::move(commands)), pool_(pool) {}

bool Dispatcher::operator()(desktop::Call&& call, desktop::Reply reply) const {
  // The pointer travels into the queued task. commands_ is not changed after construction, so it
  // stays valid as long as the Dispatcher, which must therefore outlive its tasks.
  const CommandSpec* spec = nullptr;
  for (const auto& c : commands_)
    if (c.name == call.cmd) spec = &c;
  // The call is moved from only after this test, so on false the caller still holds it intact.
  if (!spec) return false;
  pool_.spawn([spec, call = std::move(call), reply]() {
    try {
      json args;
      if (auto error = extract_args(*spec, call, args)) {
        reply.fail(*error);
        return;
      }
      // A start function takes over the duty to answer; this task sends nothing more unless start
      // throws.
      if (spec->start)
        spec->start(args, reply);
      else
        reply.ok(spec->body(args));
    } catch (const std::exception& e) {
      reply.fail(e.what());
    } catch (...) {
      reply.fail("The command failed.");
    }
  });
  return true;
}

}  // namespace plumo::app
