// The native menu bar, built once from menu_layout(): the application menu
// ("About Plumo Budget", "Quit Plumo Budget") first, then File, Edit, View,
// Transaction, Window and Help. Own items send "menu-event" with their id;
// predefined items act themselves, the Edit items on the web view.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace plumo::app {

struct MenuItem {
  std::string label;
  std::string id;           // own items: "menu-…"; predefined: the action name; empty: separator
  std::string accelerator;  // GTK accelerator syntax, or empty
  bool own = false;
};

struct Submenu {
  std::string title;
  std::vector<MenuItem> items;
};

// The menu as data, in display order.
const std::vector<Submenu>& menu_layout();

struct MenuActions {
  std::function<void(const std::string& id)> menu_event;  // own items
  std::function<void()> about, quit, minimize, zoom, close_window;
  std::function<void(const char* editing_command)> edit;  // "Undo", "Copy", …
};

// Builds the menu, installs it for the whole application and binds the
// accelerators. Returns an error text, or empty on success; nothing is
// installed on failure.
std::string build_menu(GtkApplication* app, MenuActions actions,
                       const std::vector<Submenu>& layout = menu_layout());

}  // namespace plumo::app
