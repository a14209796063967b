#pragma once

// The three assistant commands of the Personal AI screen as blocking
// functions for a worker thread: assistant_status lists the clients and says
// whether Node was found; assistant_connect asks the user to confirm what an
// assistant will see, checks Node and the linked file, and installs the
// connector; assistant_disconnect removes it. Failures are AssistantError or
// the linked file's LedgerError, whose what() is the user's message.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

#include "assistants/clients.hpp"
#include "assistants/installation.hpp"
#include "assistants/node_runtime.hpp"

namespace plumo::assistants {

// The native confirmation: a message dialog with a title, a text and two buttons.
struct Confirmation {
  std::string title;
  std::string text;
  std::string confirm;  // "Connect" or "Allow editing"
  std::string cancel;   // "Cancel"
};

struct Environment {
  Places places;
  std::string_view script;  // the built-in connector script
  NodeRuntime node;
  // Shown and awaited from the worker thread; true only for the confirm button.
  std::function<bool(const Confirmation&)> confirm;
  OperationLock* lock = nullptr;
};

// The confirmation for connecting `client` in `mode`; `linked` is the linked
// CSV file's path (read and edit mode).
Confirmation confirmation(Client client, Mode mode, const std::string& linked);

// {} -> Dashboard {"clients":[Status…],"node":bool}, members in that order.
nlohmann::ordered_json assistant_status(const nlohmann::json& args, const Environment& env);
// {client, mode, snapshot} -> true when installed, false when declined.
nlohmann::ordered_json assistant_connect(const nlohmann::json& args, const Environment& env);
// {client} -> null
nlohmann::ordered_json assistant_disconnect(const nlohmann::json& args, const Environment& env);

}  // namespace plumo::assistants
