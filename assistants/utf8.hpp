#pragma once

// UTF-8 checks of paths and file texts, with GLib's strict validator (no
// overlong forms, no surrogates).

#include <glib.h>

#include <string>
#include <string_view>

namespace plumo::assistants {

// Valid UTF-8 without a NUL byte.
inline bool is_utf8(std::string_view bytes) {
  return g_utf8_validate_len(bytes.data(), bytes.size(), nullptr);
}

// The text with every invalid sequence replaced by U+FFFD (a path's display form).
inline std::string displayable(std::string_view bytes) {
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

}  // namespace plumo::assistants
