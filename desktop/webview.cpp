/*
 * Builds a window around one web view and answers what its page asks for: asset and storage
 * requests under the custom scheme, and command calls sent as script messages. The constructor
 * wires up the handlers and starts the load, and show() later puts the same view into a window.
 * Requests and messages arrive on the main thread; storage work goes to a worker, and its result
 * returns through run_on_main before WebKit is touched again. The origin picked in the constructor
 * decides which pages may use commands and storage and where the view may navigate.
 */
#include "desktop/webview.hpp"

#include <cstring>
#include <iostream>

#include "desktop/asset_server.hpp"
#include "desktop/tasks.hpp"

namespace plumo::desktop {
namespace {

// Takes ownership of a GLib-allocated string: the text is copied first, then the original is
// freed. Null gives an empty string, and g_free accepts null too.
std::string take_string(char* s) {
  std::string out = s ? s : "";
  g_free(s);
  return out;
}

bool is_http_link(std::string_view uri) {
  return uri.rfind("https://", 0) == 0 || uri.rfind("http://", 0) == 0;
}

void finish(WebKitURISchemeRequest* request, AssetResponse r) {
  // The body moves to the heap before its pointer is taken, because GBytes refers to the
  // characters without copying them. The string must live as long as the bytes do, so it is
  // deleted by their free function and not at the end of this call.
  auto* body = new std::string(std::move(r.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
  webkit_uri_scheme_response_set_status(response, r.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, r.mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // These headers replace the response's own, content type included; without
  // it a nosniff response is refused as a stylesheet.
  soup_message_headers_append(headers, "Content-Type", r.mime.c_str());
  for (const auto& [name, value] : r.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Drops the references made here; the request and the stream hold their own for as long as they
  // still need the data.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The request body, read whole (WebKit hands it over in memory); false when
// it cannot be read or is larger than any stored text may be.
bool read_body(WebKitURISchemeRequest* request, std::string& out) {
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  // A request without a body counts as read and leaves `out` empty, so a PUT with no body stores
  // an empty text.
  if (!body) return true;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    gssize n = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr);
    // Zero is the end of the stream and a negative count is a read error; only the first is a
    // success.
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    out.append(buffer, static_cast<std::size_t>(n));
    // Checked after each append, so `out` can pass the limit by at most one buffer before reading
    // stops. A body of exactly kMaxStoredText bytes is accepted.
    if (out.size() > kMaxStoredText) {
      ok = false;
      break;
    }
  }
  g_object_unref(body);
  return ok;
}

}  // namespace

bool is_app_uri(std::string_view uri, std::string_view origin) {
  return uri.size() > origin.size() && uri.substr(0, origin.size()) == origin && uri[origin.size()] == '/';
}

MainWindow::MainWindow(WindowOptions options)
    : options_(std::move(options)), origin_(kOrigin) {
  std::string start = std::string(kOrigin) + "/" + options_.config->window.url;
  if (!options_.dev_url.empty()) {
    // An address that does not parse leaves the embedded origin and start page in place.
    GUri* dev = g_uri_parse(options_.dev_url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (dev) {
      int port = g_uri_get_port(dev);
      origin_ = std::string(g_uri_get_scheme(dev)) + "://" + g_uri_get_host(dev) +
                (port > 0 ? ":" + std::to_string(port) : "");
      start = origin_ + "/";
      g_uri_unref(dev);
    }
  }
  const auto& w = options_.config->window;

  // The scheme is registered once per process on the default context.
  WebKitWebContext* context = webkit_web_context_get_default();
  static bool registered = false;
  if (!registered) {
    registered = true;
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure and CORS-enabled: a secure context (crypto.subtle, randomUUID) where
    // module scripts and workers load.
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    webkit_web_context_register_uri_scheme(context, kScheme, &MainWindow::on_scheme_request, this,
                                           nullptr);
  }

  session_ = webkit_network_session_new(options_.data_dir.c_str(), options_.cache_dir.c_str());
  content_ = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "plumo",
                                                                         nullptr);
  g_signal_connect(content_, "script-message-with-reply-received::plumo",
                   G_CALLBACK(&MainWindow::on_message), this);

  // These three properties can be set only while the view is constructed, hence g_object_new with
  // all of them at once.
  view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session_, "web-context",
                                   context, "user-content-manager", content_, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  // GdkRGBA wants fractions from 0 to 1, so a component of 51 becomes 0.2 and 255 becomes 1.
  GdkRGBA bg = {w.background[0] / 255.0f, w.background[1] / 255.0f, w.background[2] / 255.0f,
                w.background[3] / 255.0f};
  webkit_web_view_set_background_color(view_, &bg);
  // Connected before the load below, so that the first navigation already passes through the
  // policy check.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&MainWindow::on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&MainWindow::on_load_changed), this);
  gtk_widget_set_size_request(GTK_WIDGET(view_), w.min_width, w.min_height);
  // The web process starts with the load; its start-up runs beside the
  // window's creation and first present (show).
  webkit_web_view_load_uri(view_, start.c_str());
}

void MainWindow::show(GtkApplication* app) {
  const auto& w = options_.config->window;
  window_ = GTK_WINDOW(gtk_application_window_new(app));
  gtk_window_set_title(window_, w.title.c_str());
  // The configured size is the web view's; the menu bar comes on top of it.
  int bar_height = 0;
  if (GMenuModel* model = gtk_application_get_menubar(app)) {
    GtkWidget* bar = gtk_popover_menu_bar_new_from_model(model);
    // A new widget carries a floating reference. Sinking it makes this code the owner, so the
    // unref below destroys the bar, which exists only to be measured.
    g_object_ref_sink(bar);
    gtk_widget_measure(bar, GTK_ORIENTATION_VERTICAL, -1, nullptr, &bar_height, nullptr, nullptr);
    g_object_unref(bar);
  }
  // With a configured height of 600 and a bar of 30, the window asks for 630 and the view keeps
  // its 600.
  gtk_window_set_default_size(window_, w.width, w.height + bar_height);
  gtk_window_set_resizable(window_, w.resizable);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_), TRUE);
  gtk_window_set_child(window_, GTK_WIDGET(view_));
  gtk_window_present(window_);
}

MainWindow::~MainWindow() {
  g_clear_object(&content_);
  g_clear_object(&session_);
}

void MainWindow::on_scheme_request(WebKitURISchemeRequest* request, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  AssetResponse r;
  // Compared with the embedded origin even when a development server supplies the page, because
  // requests arriving here always use the custom scheme.
  if (!is_app_uri(uri)) {
    r.status = 404;
    r.mime = "text/plain";
    r.headers.emplace_back("Content-Security-Policy", self->options_.csp);
  } else if (path && std::string_view(path).rfind(kStoragePath, 0) == 0) {
    // What follows the prefix is the key. serve_storage finishes the request itself, so control
    // must not reach the finish() below.
    self->serve_storage(request, path + std::strlen(kStoragePath));
    return;
  } else {
    r = serve_asset(*self->options_.assets, path ? path : "/", self->options_.csp);
  }
  finish(request, std::move(r));
}

// Checks the request on the main thread, does the storage work on the worker, and finishes the
// request back on the main thread.
void MainWindow::serve_storage(WebKitURISchemeRequest* request, std::string key) {
  AssetResponse r;
  r.mime = "text/plain; charset=utf-8";
  r.headers = {{"Content-Security-Policy", options_.csp}, {"Cache-Control", "no-store"}};
  // Only the application's own page in this window reaches its storage.
  const char* page = webkit_web_view_get_uri(view_);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  std::string verb = method ? method : "GET";
  std::string text;
  // The order matters: the body is read last, and only for a PUT that has passed every other
  // check, so a refused request costs no reading.
  if (!options_.storage || webkit_uri_scheme_request_get_web_view(request) != view_ || !page ||
      !is_own(page) || !PageStorage::valid_key(key) ||
      (verb != "GET" && verb != "PUT" && verb != "DELETE") ||
      (verb == "PUT" && !read_body(request, text))) {
    r.status = 403;
    r.body = "This storage request is refused.";
    return finish(request, std::move(r));
  }
  // The request must outlive this handler. This reference is released on the main thread once the
  // answer has been handed over.
  g_object_ref(request);
  // The closure takes the storage pointer and its own copies of the rest, not `this`. `r` carries
  // the type and headers set above into every outcome.
  storage_worker_.spawn([storage = options_.storage, request, key = std::move(key),
                         verb = std::move(verb), text = std::move(text), r]() mutable {
    try {
      if (verb == "GET") {
        auto stored = storage->get(key);
        r.status = stored ? 200 : 404;
        if (stored) r.body = std::move(*stored);
      } else if (verb == "PUT") {
        storage->put(key, text);
        r.status = 204;
      } else {
        storage->remove(key);
        r.status = 204;
      }
    } catch (const std::exception& e) {
      // A storage exception becomes an answer as well, so the page's request does not stay open.
      r.status = 500;
      r.body = e.what();
    }
    // Shared, so that copying the closure on its way to the main thread does not copy the body.
    auto answer = std::make_shared<AssetResponse>(std::move(r));
    run_on_main([request, answer] {
      finish(request, std::move(*answer));
      g_object_unref(request);
    });
  });
}

gboolean MainWindow::on_message(WebKitUserContentManager*, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  JSCContext* js = jsc_value_get_context(value);
  // Both references keep the script context and the reply alive until the answer is delivered,
  // possibly long after this handler returns. The closure below releases them each time it runs,
  // so it must run once per message.
  g_object_ref(js);
  webkit_script_message_reply_ref(reply);
  Reply answer([js, reply](nlohmann::ordered_json out) {
    // Answers may come from a worker; WebKit is touched on the main thread only.
    std::string text = out.dump();
    run_on_main([js, reply, text] {
      JSCValue* result = jsc_value_new_from_json(js, text.c_str());
      webkit_script_message_reply_return_value(reply, result);
      g_object_unref(result);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  });

  // Only the window "main" showing the application's own origin is answered.
  const char* page = webkit_web_view_get_uri(self->view_);
  if (!page || !self->is_own(page)) {
    // Returning TRUE tells WebKit that the reply is taken care of, even though the answer is
    // delivered later.
    answer.fail("Command refused: the page is not the application's");
    return TRUE;
  }
  Call call;
  // A value that is not an object becomes empty text, and parse_call judges it like any other
  // input.
  std::string text = jsc_value_is_object(value) ? take_string(jsc_value_to_json(value, 0)) : "";
  switch (parse_call(text, call)) {
    case CallParse::ok:
      break;
    case CallParse::too_deep:
      answer.fail(kCallTooDeep);
      return TRUE;
    case CallParse::invalid:
      answer.fail("Invalid command call");
      return TRUE;
  }
  self->options_.bridge->handle(self->label(), std::move(call), answer);
  return TRUE;
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  // FALSE leaves responses to WebKit's default handling. It also has to come before the cast,
  // which fits only the two navigation kinds.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  std::string uri = webkit_uri_request_get_uri(request);
  bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  // An own address loads in place even when clicked with Ctrl or Shift, unless WebKit asks for a
  // new window.
  if (!new_window && self->is_own(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // No second window and no page but our own. A link meant for a new window or
  // clicked with Ctrl/Shift goes to the opener, which checks its scope.
  webkit_policy_decision_ignore(decision);
  guint modifiers = webkit_navigation_action_get_modifiers(action);
  bool link =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  bool taken_over = new_window || (link && (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
  // A plain click on an outside link is dropped without opening anything, and so is a new window
  // that a script requests without a user gesture.
  if (taken_over && webkit_navigation_action_is_user_gesture(action) && is_http_link(uri) &&
      self->options_.open_external)
    self->options_.open_external(uri);
  return TRUE;
}

void MainWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  const char* uri = webkit_web_view_get_uri(view);
  if (event == WEBKIT_LOAD_FINISHED && uri && self->is_own(uri) && self->options_.on_page_loaded)
    self->options_.on_page_loaded();
}

void MainWindow::emit(const std::string& event, const nlohmann::json& payload,
                      std::function<void(const std::string&)> on_error) {
  // The event travels as a string argument that the page parses, not as part of the script, so
  // quotes in a payload cannot alter the code. dump() throws on invalid UTF-8, before anything
  // here is allocated.
  std::string message = nlohmann::json{{"event", event}, {"payload", payload}}.dump();
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert(&dict, "message", "s", message.c_str());
  GVariant* args = g_variant_dict_end(&dict);
  // The C callback carries a single pointer, so the handler moves to the heap and is deleted there
  // on success and failure alike. Without a handler the pointer is null, which delete accepts.
  auto* cb = on_error ? new std::function<void(const std::string&)>(std::move(on_error)) : nullptr;
  // A page that has not defined the entry point yet loses the event silently: the expression is
  // merely false, which is no error, so `on_error` is not called.
  webkit_web_view_call_async_javascript_function(
      view_, "window.__plumoEvent && window.__plumoEvent(JSON.parse(message))", -1, args, nullptr,
      nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* cb = static_cast<std::function<void(const std::string&)>*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        if (error) {
          if (cb) (*cb)(error->message);
          g_error_free(error);
        }
        delete cb;
      },
      cb);
}

}  // namespace plumo::desktop
