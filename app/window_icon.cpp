/*
 * Registers the compiled-in icons once per process, adds their path to the default display's icon
 * theme and sets the default icon name for windows.
 */
#include "app/window_icon.hpp"

#include <gtk/gtk.h>

// From the compiled icon resource (icon_resources.cpp).
void plumo_icons_register_resource();

namespace plumo::app {

void install_window_icon(const std::string& identifier) {
  static bool registered = false;
  if (!registered) {
    plumo_icons_register_resource();
    registered = true;
  }
  // Without a default display the theme step is skipped.
  if (GdkDisplay* display = gdk_display_get_default())
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(display), "/plumo/icons");
  gtk_window_set_default_icon_name(identifier.c_str());
}

}  // namespace plumo::app
