// The one window "main": a GTK application window hosting a WebKit web view
// that shows the embedded interface under the application's own scheme, with
// the bridge as a script message handler with reply. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "config/config.hpp"
#include "desktop/assets.hpp"
#include "desktop/bridge.hpp"
#include "desktop/page_storage.hpp"
#include "desktop/tasks.hpp"

namespace plumo::desktop {

inline constexpr const char* kScheme = "plumo";
inline constexpr const char* kOrigin = "plumo://localhost";

// True when `uri` is a page of `origin` (scheme://host[:port], no trailing slash).
bool is_app_uri(std::string_view uri, std::string_view origin = kOrigin);

struct WindowOptions {
  const config::AppConfig* config = nullptr;
  const AssetTable* assets = nullptr;
  std::string csp;
  std::string data_dir, cache_dir;  // the persistent web data
  // Development builds only: the page comes from this server (its origin is
  // then the application's) instead of the embedded assets.
  std::string dev_url;
  const Bridge* bridge = nullptr;
  // The page's "/.storage/" entries; none without it.
  const PageStorage* storage = nullptr;
  // A link the page tried to open in a new window or with Ctrl/Shift held.
  std::function<void(const std::string& uri)> open_external;
  std::function<void()> on_page_loaded;  // each finished load of an app page
};

class MainWindow {
 public:
  // Creates the web view and starts loading the interface; the window comes
  // with show().
  explicit MainWindow(WindowOptions options);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Makes the GTK window around the web view and presents it. The window takes
  // the application's menu bar and default icon as they are at this call.
  void show(GtkApplication* app);

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  const std::string& label() const { return options_.config->window.label; }
  bool is_own(std::string_view uri) const { return is_app_uri(uri, origin_); }

  // Calls the page's event entry point with {event, payload} as JSON text;
  // `on_error` gets the reason when the call fails.
  void emit(const std::string& event, const nlohmann::json& payload,
            std::function<void(const std::string&)> on_error = {});

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  void serve_storage(WebKitURISchemeRequest* request, std::string key);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  WindowOptions options_;
  std::string origin_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitNetworkSession* session_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  // One worker, so that the page's storage writes land in the order it made them.
  TaskPool storage_worker_{1};
};

}  // namespace plumo::desktop
