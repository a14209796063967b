// The framework services the page may call once the bridge's grant check
// passed: save and open dialogs, text files the user picked in them, event
// subscriptions, the opener, and restart.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "config/config.hpp"
#include "desktop/bridge.hpp"
#include "desktop/dialogs.hpp"
#include "desktop/files.hpp"
#include "desktop/tasks.hpp"

namespace plumo::app {

struct ServiceHost {
  desktop::TaskPool& pool;
  const config::Grants& grants;
  desktop::PickedPaths& picked;  // paths the dialogs granted
  desktop::EventRegistry& events;
  std::function<GtkWindow*()> window;  // the dialogs' parent
  std::function<void()> restart;       // quits, then starts the program again
};

void add_bridge_services(desktop::Bridge& bridge, ServiceHost host);

// The save dialog "plugin:dialog|save" shows for its arguments.
desktop::FileDialogOptions save_dialog_options(const nlohmann::json& args);

// Opens an address with the system's browser when it is in the opener's scope;
// false when it is not, or when no browser took it.
bool open_in_browser(const config::Grants& grants, const std::string& url);

}  // namespace plumo::app
