/*
 * Answers whether a window may call a service and whether a URL may be opened, refusing unless a
 * grant matches. Service checks compare text, while URL checks parse the requested URL once and
 * each scope entry as it is tried, then compare the parts. An entry that doesn't parse matches
 * nothing, and empty grants refuse everything.
 */
#include "config/permissions.hpp"

#include <glib.h>

#include <memory>

namespace plumo::config {
namespace {

struct UriDeleter {
  void operator()(GUri* u) const { g_uri_unref(u); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

UriPtr parse(std::string_view text) {
  // Refuse anything a lenient parser might reinterpret.
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7f || c == '\\') return nullptr;
  std::string s(text);
  // Keep percent-encoding so "/en%2Fdownload" is not taken for "/en/download".
  return UriPtr(g_uri_parse(s.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED), nullptr));
}

int default_port(const char* scheme) {
  if (g_ascii_strcasecmp(scheme, "https") == 0) return 443;
  if (g_ascii_strcasecmp(scheme, "http") == 0) return 80;
  return -1;
}

bool same_port(GUri* a, GUri* b) {
  // GLib reports -1 when no port is given, so an https URL without a port and one with :443 both
  // come out as 443.
  int pa = g_uri_get_port(a), pb = g_uri_get_port(b);
  if (pa == -1) pa = default_port(g_uri_get_scheme(a));
  if (pb == -1) pb = default_port(g_uri_get_scheme(b));
  return pa == pb;
}

bool entry_matches(std::string_view entry_text, GUri* url) {
  UriPtr entry = parse(entry_text);
  if (!entry) return false;
  const char* es = g_uri_get_scheme(entry.get());
  const char* eh = g_uri_get_host(entry.get());
  const char* uh = g_uri_get_host(url);
  if (!eh || !uh || g_ascii_strcasecmp(es, g_uri_get_scheme(url)) != 0) return false;
  if (g_ascii_strcasecmp(eh, uh) != 0 || !same_port(entry.get(), url)) return false;
  std::string_view ep = g_uri_get_path(entry.get());
  std::string_view up = g_uri_get_path(url);
  if (ep == "/*") return up.empty() || up[0] == '/';
  return up == ep && !g_uri_get_query(url) && !g_uri_get_fragment(url);
}

}  // namespace

bool is_granted(const Grants& grants, std::string_view window_label, std::string_view key) {
  bool window_ok = false;
  for (const auto& pattern : grants.windows)
    window_ok = window_ok || pattern_matches(pattern, window_label);
  return window_ok && grants.keys.count(std::string(key)) == 1;
}

bool url_in_scope(const Grants& grants, std::string_view url_text) {
  UriPtr url = parse(url_text);
  // Text before an @ can pass for the host, so URLs with user information are refused.
  if (!url || g_uri_get_userinfo(url.get()) || !g_uri_get_host(url.get())) return false;
  for (const auto& entry : grants.url_scope)
    if (entry_matches(entry, url.get())) return true;
  return false;
}

}  // namespace plumo::config
