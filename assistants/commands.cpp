/*
 * Carries out the assistant commands: JSON arguments become a Client and a Mode, client_setup
 * works out the paths, and the answer goes back as JSON. Each command's body runs inside guarded,
 * which turns errors into AssistantError in one place. Connecting asks the user first and only
 * then makes its changes under env.lock; disconnecting takes the lock straight away.
 */
#include "assistants/commands.hpp"

#include "assistants/messages.hpp"
#include "assistants/utf8.hpp"
#include "ledger/commands.hpp"
#include "ledger/linked_file.hpp"

namespace plumo::assistants {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The arguments arrive checked by the dispatcher; these only read them.
Client client_arg(const json& args) { return *client_named(args.at("client").get<std::string>()); }
// Dereferences the optional unchecked, so an unknown name must have been rejected earlier.
Mode mode_arg(const json& args) { return *mode_named(args.at("mode").get<std::string>()); }

// A missing mode or issue is written as null, so the keys are the same for every client.
ordered_json status_json(const Status& s) {
  return {{"client", json_name(s.client)},
          {"detected", s.detected},
          {"managed", s.managed},
          {"blocked", s.blocked},
          {"mode", s.mode ? ordered_json(json_name(*s.mode)) : ordered_json(nullptr)},
          {"issue", s.issue ? ordered_json(*s.issue) : ordered_json(nullptr)}};
}

// Whatever else goes wrong (memory, a dialog that could not be shown) reaches
// the user as one fixed message, never as a system's detail.
template <typename Body>
ordered_json guarded(Body body) {
  try {
    return body();
  } catch (const AssistantError&) {
    // Passed on unchanged; without this clause the catch-all would replace its message.
    throw;
  } catch (const ledger::LedgerError& e) {
    throw AssistantError(e.what());
  } catch (...) {
    fail(messages::connector_not_saved);
  }
}

}  // namespace

Confirmation confirmation(Client client, Mode mode, const std::string& linked) {
  // Starts with a space because it is appended to "Read" or "entries in".
  static constexpr const char* whole =
      " the full linked budget, including transactions and people.";
  std::string first;
  switch (mode) {
    case Mode::summary:
      first = "Read only the saved summary shown in Personal AI. Updating it is manual.";
      break;
    case Mode::read:
      first = std::string("Read") + whole + "\n" + displayable(linked);
      break;
    case Mode::edit:
      first = std::string("Read, edit and delete entries in") + whole + "\n" + displayable(linked);
      break;
  }
  return {"Connect " + std::string(label(client)) + "?",
          first +
              "\n\nThe assistant may send tool results to its provider. This adds or refreshes "
              "only the Plumo Budget server. Restart the client after setup.",
          mode == Mode::edit ? "Allow editing" : "Connect", "Cancel"};
}

ordered_json assistant_status(const json&, const Environment& env) {
  return guarded([&] {
    ordered_json clients = ordered_json::array();
    for (Client client : kClients)
      clients.push_back(status_json(status(client_setup(client, env.places), env.script)));
    return ordered_json{{"clients", std::move(clients)}, {"node", env.node.path().has_value()}};
  });
}

ordered_json assistant_connect(const json& args, const Environment& env) {
  return guarded([&] {
    const Client client = client_arg(args);
    const Mode mode = mode_arg(args);
    const json& snapshot = args.at("snapshot");
    const Setup setup = client_setup(client, env.places);
    // Looked up before the dialog, so the user is not asked to approve a connection that cannot be
    // made.
    const auto node = env.node.path();
    if (!node) fail(messages::node_missing);
    // Summary mode points at the client's own summary.json; the other modes use the linked ledger,
    // whose path the dialog shows.
    std::filesystem::path file = setup.summary_path();
    if (mode != Mode::summary) file = ledger::selected(env.places.app_config);

    // The dialog waits for the user without holding the lock.
    if (!env.confirm || !env.confirm(confirmation(client, mode, file.native())))
      return ordered_json(false);

    env.node.check(*node);
    env.lock->run([&] {
      if (mode != Mode::summary) {
        // The link may have changed while the dialog was open.
        if (std::filesystem::path(ledger::selected(env.places.app_config)) != file)
          fail(messages::ledger_unchecked);
        const std::string text = ledger::read_text(file.native());
        // A prefix test: rfind from position 0 can match only at the start, so an empty file fails
        // too.
        if (text.rfind("record,id,date,type,amount,", 0) != 0) fail(messages::ledger_unchecked);
      }
      std::optional<std::string> summary;
      // A snapshot that is not a string leaves this empty, and outside summary mode it is not
      // passed on at all.
      if (snapshot.is_string()) summary = snapshot.get<std::string>();
      connect(setup, env.script, *node, mode, file, mode == Mode::summary ? summary : std::nullopt);
    });
    // True means connected; false means the user declined or no confirm function was set.
    return ordered_json(true);
  });
}

ordered_json assistant_disconnect(const json& args, const Environment& env) {
  return guarded([&] {
    const Client client = client_arg(args);
    env.lock->run([&] { disconnect(client_setup(client, env.places)); });
    return ordered_json(nullptr);
  });
}

}  // namespace plumo::assistants
