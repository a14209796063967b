#pragma once

// UTF-8 checks of paths and file texts: the strict validator every native
// reader shares, and GLib's repair for a path's display form.

#include <glib.h>

#include <string>
#include <string_view>

#include "fileio/utf8.hpp"

namespace plumo::assistants {

// Valid UTF-8 without a NUL byte.
inline bool is_utf8(std::string_view bytes) {
  return bytes.find('\0') == std::string_view::npos && fileio::valid_utf8(bytes);
}

// The text with every invalid sequence replaced by U+FFFD (a path's display form).
inline std::string displayable(std::string_view bytes) {
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

}  // namespace plumo::assistants
