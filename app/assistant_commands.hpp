// The assistant connection in the command table: its three commands, and the
// forgetting of the linked ledger, which withdraws every client's read and
// edit access under the same operation lock.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "app/dispatch.hpp"
#include "ledger/commands.hpp"

namespace plumo::app {

struct AssistantOptions {
  std::string identifier;                    // names the application's configuration folder
  std::vector<std::string> node_candidates;  // empty: the fixed places
  std::function<GtkWindow*()> parent;        // the window the confirmation belongs to
};

void add_assistant_commands(CommandBodies& bodies, ledger::Environment& ledger_env,
                            AssistantOptions options);

}  // namespace plumo::app
