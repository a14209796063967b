// What the menu's predefined items do in the main window: the About panel
// with the configured name and version, quit, minimize, zoom, close, and the
// web view's editing commands. Own items forward to `menu_event`.
#pragma once

#include <functional>
#include <string>

#include "app/menu.hpp"
#include "config/config.hpp"
#include "desktop/webview.hpp"

namespace plumo::app {

MenuActions window_menu_actions(const config::AppConfig& config,
                                std::function<desktop::MainWindow&()> window,
                                std::function<void()> quit,
                                std::function<void(const std::string& id)> menu_event);

}  // namespace plumo::app
