// Test driver for the real window (never shipped): runs the same start-up as
// plumo-budget, then, once the interface page has loaded, runs the JavaScript
// file given with --script as the body of an async function in the page. The
// script talks to the driver through a "plumoTest" message handler that only
// this program registers:
//   {do: "keys", keys}        sends real key presses to the window (xdotool)
//   {do: "rawkeys", keys}     the same to whichever window has the focus (a dialog)
//   {do: "rawtype", text}     types text into the focused window
//   {do: "click", x, y}       a real mouse click at a point of the page
//   {do: "screenshot", path}  saves the window as PNG (and the page as <path>-page.png)
//   {do: "result", value}     prints "RESULT <json>" and quits
//   {do: "hashes"}            the embedded scripts' hash sources
//   {do: "elapsed"}           milliseconds since the driver started
//   {do: "windows"}           how many top-level windows are shown (a dialog makes two)
//   {do: "dialogshot", path}  saves the shown top-level window that is not the main one as PNG
//   {do: "icon"}              the default icon name and the window's icon as X11 has it
// Options: --script FILE, --tamper (serve one script with a changed byte),
//          --result-timeout MS, --node PATH (the one place Node is looked for).
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/embedded_assets.hpp"
#include "app/shell.hpp"
#include "desktop/asset_server.hpp"

namespace {

using plumo::app::Shell;

std::string g_script;
bool g_started = false;
auto g_t0 = std::chrono::steady_clock::now();

double ms_since_start() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_t0).count();
}

void save_png(GtkWidget* widget, const std::string& path) {
  int w = gtk_widget_get_width(widget), h = gtk_widget_get_height(widget);
  GdkPaintable* paintable = gtk_widget_paintable_new(widget);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, snapshot, w, h);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  if (node) {
    GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(widget));
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(w), static_cast<float>(h));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
    gdk_texture_save_to_png(texture, path.c_str());
    g_object_unref(texture);
    gsk_render_node_unref(node);
  }
  g_object_unref(paintable);
}

void send_keys(Shell& shell, const std::string& keys) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(shell.window().window()));
  unsigned long xid = GDK_IS_X11_SURFACE(surface) ? gdk_x11_surface_get_xid(surface) : 0;
  std::string cmd =
      "xdotool windowfocus --sync " + std::to_string(xid) + " key --clearmodifiers " + keys;
  if (std::system(cmd.c_str()) != 0) std::cerr << "driver: xdotool failed" << std::endl;
}

gboolean on_test_message(WebKitUserContentManager*, JSCValue* value,
                         WebKitScriptMessageReply* reply, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  char* text = jsc_value_to_json(value, 0);
  auto msg = nlohmann::json::parse(text ? text : "null", nullptr, false);
  g_free(text);
  std::string what = msg.is_object() ? msg.value("do", "") : "";
  if (what == "keys") {
    send_keys(*shell, msg.value("keys", ""));
  } else if (what == "rawkeys") {
    // To whatever window has the focus (a dialog, say).
    std::string cmd = "xdotool key --clearmodifiers " + msg.value("keys", "");
    if (std::system(cmd.c_str()) != 0) std::cerr << "driver: xdotool failed" << std::endl;
  } else if (what == "rawtype") {
    std::string cmd = "xdotool type --delay 5 -- '" + msg.value("text", "") + "'";
    if (std::system(cmd.c_str()) != 0) std::cerr << "driver: xdotool failed" << std::endl;
  } else if (what == "click") {
    // A real mouse click at a point of the page (CSS pixels of the web view).
    graphene_point_t in = GRAPHENE_POINT_INIT(msg.value("x", 0.0f), msg.value("y", 0.0f)), out;
    if (!gtk_widget_compute_point(GTK_WIDGET(shell->window().view()), GTK_WIDGET(shell->window().window()), &in,
                                  &out))
      out = in;
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(shell->window().window()));
    unsigned long xid = GDK_IS_X11_SURFACE(surface) ? gdk_x11_surface_get_xid(surface) : 0;
    std::string cmd = "xdotool windowfocus --sync " + std::to_string(xid) + " mousemove --sync --window " +
                      std::to_string(xid) + " " + std::to_string(static_cast<int>(out.x)) + " " +
                      std::to_string(static_cast<int>(out.y)) + " sleep 0.2 click 1";
    if (std::system(cmd.c_str()) != 0) std::cerr << "driver: xdotool failed" << std::endl;
  } else if (what == "screenshot") {
    // After a short pause, so the web view has presented its latest frame; the
    // page alone is also saved from WebKit's own rendering ("-page.png").
    struct Shot {
      Shell* shell;
      std::string path;
      WebKitScriptMessageReply* reply;
      JSCContext* js;
    };
    auto* shot = new Shot{shell, msg.value("path", "window.png"), webkit_script_message_reply_ref(reply),
                          JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
    g_timeout_add(400, [](gpointer data) -> gboolean {
      auto* shot = static_cast<Shot*>(data);
      save_png(GTK_WIDGET(shot->shell->window().window()), shot->path);
      webkit_web_view_get_snapshot(
          shot->shell->window().view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
          [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* shot = static_cast<Shot*>(data);
            GdkTexture* texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (texture) {
              std::string page = shot->path.substr(0, shot->path.rfind('.')) + "-page.png";
              gdk_texture_save_to_png(texture, page.c_str());
              // Under heavy load the widget capture can come back empty; the
              // page as WebKit drew it is then the best picture of the window.
              if (!g_file_test(shot->path.c_str(), G_FILE_TEST_EXISTS)) {
                gdk_texture_save_to_png(texture, shot->path.c_str());
              }
              g_object_unref(texture);
            }
            JSCValue* out = jsc_value_new_null(shot->js);
            webkit_script_message_reply_return_value(shot->reply, out);
            g_object_unref(out);
            webkit_script_message_reply_unref(shot->reply);
            g_object_unref(shot->js);
            delete shot;
          },
          shot);
      return G_SOURCE_REMOVE;
    }, shot);
    return TRUE;
  } else if (what == "result") {
    std::cout << "RESULT " << msg["value"].dump() << std::endl;
    shell->quit();
  } else if (what == "hashes") {
    std::string list = nlohmann::json(shell->context().assets->hash_sources()).dump();
    JSCValue* out = jsc_value_new_from_json(jsc_value_get_context(value), list.c_str());
    webkit_script_message_reply_return_value(reply, out);
    g_object_unref(out);
    return TRUE;
  } else if (what == "icon") {
    // _NET_WM_ICON: width, height, then one ARGB value per pixel, for each image.
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(shell->window().window()));
    nlohmann::json icon = {{"name", nullptr}};
    if (const char* name = gtk_window_get_default_icon_name()) icon["name"] = name;
    if (GDK_IS_X11_SURFACE(surface)) {
      Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(display, gdk_x11_surface_get_xid(surface),
                         XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data);
      if (data && format == 32 && count >= 2) {
        const auto* v = reinterpret_cast<const unsigned long*>(data);  // 32-bit items as longs
        unsigned long w = v[0], h = v[1];
        icon["width"] = w;
        icon["height"] = h;
        if (count >= 2 + w * h) {
          std::vector<unsigned long> row;
          for (unsigned long x = 0; x < w; ++x) row.push_back(v[2 + (h / 2) * w + x] & 0xffffffff);
          icon["middleRow"] = row;
        }
      }
      if (data) XFree(data);
    }
    std::string text = icon.dump();
    JSCValue* out = jsc_value_new_from_json(jsc_value_get_context(value), text.c_str());
    webkit_script_message_reply_return_value(reply, out);
    g_object_unref(out);
    return TRUE;
  } else if (what == "windows") {
    GListModel* windows = gtk_window_get_toplevels();
    double shown = 0;
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
      auto* w = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
      if (gtk_widget_get_mapped(w)) ++shown;
      g_object_unref(w);
    }
    JSCValue* out = jsc_value_new_number(jsc_value_get_context(value), shown);
    webkit_script_message_reply_return_value(reply, out);
    g_object_unref(out);
    return TRUE;
  } else if (what == "dialogshot") {
    GListModel* windows = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
      auto* w = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
      if (gtk_widget_get_mapped(w) && w != GTK_WIDGET(shell->window().window()))
        save_png(w, msg.value("path", "dialog.png"));
      g_object_unref(w);
    }
  } else if (what == "elapsed") {
    JSCValue* out = jsc_value_new_number(jsc_value_get_context(value), ms_since_start());
    webkit_script_message_reply_return_value(reply, out);
    g_object_unref(out);
    return TRUE;
  }
  JSCValue* out = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, out);
  g_object_unref(out);
  return TRUE;
}

void start_script(Shell& shell) {
  if (g_started) return;
  g_started = true;
  WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(shell.window().view());
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "plumoTest", nullptr);
  g_signal_connect(ucm, "script-message-with-reply-received::plumoTest",
                   G_CALLBACK(on_test_message), &shell);
  std::string body =
      "const test = (m) => window.webkit.messageHandlers.plumoTest.postMessage(m);\n"
      "try { const value = await (async () => {\n" +
      g_script +
      "\n})(); await test({do: 'result', value}); }\n"
      "catch (e) { await test({do: 'result', value: {thrown: String(e && e.message || e)}}); }";
  webkit_web_view_call_async_javascript_function(shell.window().view(), body.c_str(), -1, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

// A copy of the table in which every script is served with one byte changed
// while keeping its build-time digest.
plumo::desktop::AssetTable tampered(const plumo::desktop::AssetTable& original) {
  static std::vector<plumo::desktop::Asset> assets(original.assets.begin(), original.assets.end());
  static std::vector<std::string> buffers;
  buffers.reserve(assets.size());  // the assets point into these strings
  for (auto& a : assets) {
    if (!a.script) continue;
    std::string& bytes = buffers.emplace_back();
    plumo::desktop::asset_bytes(a, bytes);
    bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == ' ' ? '\t' : ' ';
    a.data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    a.size = bytes.size();
    a.compressed = false;
  }
  return {assets, original.script_hashes};
}

}  // namespace

int main(int argc, char** argv) {
  std::string script_path;
  bool tamper = false;
  std::vector<std::string> node;
  int timeout_ms = 60000;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--script" && i + 1 < argc)
      script_path = argv[++i];
    else if (a == "--tamper")
      tamper = true;
    else if (a == "--node" && i + 1 < argc)
      node.push_back(argv[++i]);
    else if (a == "--result-timeout" && i + 1 < argc)
      timeout_ms = std::atoi(argv[++i]);
  }
  if (!script_path.empty()) {
    std::ifstream in(script_path);
    std::stringstream ss;
    ss << in.rdbuf();
    g_script = ss.str();
  }
  static plumo::desktop::AssetTable table = plumo::app::embedded_assets();
  if (tamper) table = tampered(plumo::app::embedded_assets());

  plumo::app::RunOptions options;
  options.assets = &table;
  options.node_candidates = node;
  options.on_page_loaded = [](Shell& shell) {
    if (!g_script.empty()) start_script(shell);
  };
  g_timeout_add(
      static_cast<guint>(timeout_ms),
      [](gpointer) -> gboolean {
        std::cout << "RESULT {\"thrown\":\"driver timeout\"}" << std::endl;
        std::exit(3);
      },
      nullptr);
  return plumo::app::run(argc, argv, std::move(options));
}
