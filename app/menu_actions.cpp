/*
 * Builds the callbacks that the menu's items run against the main window. Each one asks the window
 * accessor at the moment it is activated, so no window pointer is stored here.
 */
#include "app/menu_actions.hpp"

namespace plumo::app {

MenuActions window_menu_actions(const config::AppConfig& config,
                                std::function<desktop::MainWindow&()> window,
                                std::function<void()> quit,
                                std::function<void(const std::string& id)> menu_event) {
  MenuActions actions;
  actions.menu_event = std::move(menu_event);
  // Name and version are copied into the callback, so the configuration need not outlive this
  // call.
  actions.about = [window, name = config.product_name, version = config.version.text()] {
    gtk_show_about_dialog(window().window(), "program-name", name.c_str(), "version",
                          version.c_str(), nullptr);
  };
  actions.quit = std::move(quit);
  actions.minimize = [window] { gtk_window_minimize(window().window()); };
  actions.zoom = [window] {
    GtkWindow* w = window().window();
    // Zoom is a toggle: a maximized window goes back to its earlier size.
    if (gtk_window_is_maximized(w))
      gtk_window_unmaximize(w);
    else
      gtk_window_maximize(w);
  };
  actions.close_window = [window] { gtk_window_close(window().window()); };
  actions.edit = [window](const char* command) {
    webkit_web_view_execute_editing_command(window().view(), command);
  };
  return actions;
}

}  // namespace plumo::app
