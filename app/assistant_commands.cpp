/*
 * Binds the three assistant commands and the ledger's forget hook to one environment and one
 * operation lock. The closures own both through shared pointers, so they stay usable after this
 * function returns; whatever options.parent refers to must live as long as they do.
 */
#include "app/assistant_commands.hpp"

#include <memory>

#include "assistants/commands.hpp"
#include "assistants/connector_script.hpp"
#include "assistants/messages.hpp"
#include "desktop/dialogs.hpp"

namespace plumo::app {

void add_assistant_commands(CommandBodies& b, ledger::Environment& ledger_env,
                            AssistantOptions options) {
  using assistants::NodeRuntime;
  auto env = std::make_shared<assistants::Environment>(assistants::Environment{
      assistants::Places::of_user(options.identifier), assistants::connector_script(),
      options.node_candidates.empty() ? NodeRuntime() : NodeRuntime(options.node_candidates),
      [parent = options.parent](const assistants::Confirmation& c) {
        return desktop::run_message_dialog(parent ? parent() : nullptr, c.title, c.text, c.confirm,
                                           c.cancel);
      },
      nullptr});
  auto lock = std::make_shared<assistants::OperationLock>();
  // The environment holds a bare pointer to the lock, so each closure below captures lock beside
  // env. Without that capture the lock would be destroyed when this function returns.
  env->lock = lock.get();
  b.assistant_status = [env, lock](const json& a) { return assistants::assistant_status(a, *env); };
  b.assistant_connect = [env, lock](const json& a) {
    return assistants::assistant_connect(a, *env);
  };
  b.assistant_disconnect = [env, lock](const json& a) {
    return assistants::assistant_disconnect(a, *env);
  };
  ledger_env.forget = [env, lock] {
    try {
      assistants::forget_ledger(env->places, *lock);
    } catch (const assistants::AssistantError& e) {
      // Keeps the message but changes the type, so code that handles LedgerError receives the
      // assistants' own wording.
      throw ledger::LedgerError(e.what());
    }
  };
}

}  // namespace plumo::app
