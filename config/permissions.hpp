// The granted-permissions check for framework service calls from the page.
#pragma once

#include <string_view>

#include "config/config.hpp"

namespace plumo::config {

// True when the window may call the service key (exact key, window matching a
// grant pattern). Application commands are not service keys and never come here.
bool is_granted(const Grants& grants, std::string_view window_label, std::string_view key);

// True when the URL falls within one of the opener's scope entries. The URL is
// parsed; scheme, host, port and path are compared on the parsed parts, never as
// a text prefix. An entry "<origin>/*" allows every path of that origin; any
// other entry allows exactly its path, with no query or fragment.
bool url_in_scope(const Grants& grants, std::string_view url);

}  // namespace plumo::config
