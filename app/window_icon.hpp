// The window icon: the application identifier's icon from the compiled-in
// resource (icons/32x32.png in the icon theme's layout), the default icon of
// every window.
#pragma once

#include <string>

namespace plumo::app {

void install_window_icon(const std::string& identifier);

}  // namespace plumo::app
