/*
 * Registers the page's services on the bridge, with one shared ServiceHost behind all the
 * handlers. A path becomes usable when a dialog returns it and the handler grants it, and the read
 * and write handlers refuse paths that were not granted, so a dialog has to come before file
 * access. Reading and writing run on the task pool and answer from there through a copied Reply.
 */
#include "app/bridge_services.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/permissions.hpp"
#include "desktop/dialogs.hpp"

namespace plumo::app {
namespace {

using desktop::Reply;
using nlohmann::json;

// Malformed filters are skipped instead of refused: an entry without a string name is dropped, and
// extensions that are not strings are left out. An entry named CSV with the extensions "csv" and 7
// gives CSV with "csv" alone.
std::vector<std::pair<std::string, std::vector<std::string>>> filters_of(const json& args) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  if (!args.is_object() || !args.contains("filters") || !args["filters"].is_array()) return out;
  for (const auto& f : args["filters"]) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string()) continue;
    std::vector<std::string> exts;
    if (f.contains("extensions") && f["extensions"].is_array())
      for (const auto& e : f["extensions"])
        if (e.is_string()) exts.push_back(e.get<std::string>());
    out.emplace_back(f["name"].get<std::string>(), exts);
  }
  return out;
}

// Throws instead of returning an empty text, so a handler stops before it acts on a missing value.
// For the key path the message is "The path is missing."
std::string string_arg(const json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string())
    throw std::runtime_error(std::string("The ") + key + " is missing.");
  return args[key].get<std::string>();
}

}  // namespace

desktop::FileDialogOptions save_dialog_options(const json& args) {
  desktop::FileDialogOptions o;
  o.save = true;
  // Only the suggested file name: the page does not choose the folder the
  // dialog opens in.
  if (args.is_object() && args.contains("defaultPath") && args["defaultPath"].is_string())
    o.suggested_name =
        std::filesystem::path(args["defaultPath"].get<std::string>()).filename().string();
  o.filters = filters_of(args);
  return o;
}

bool open_in_browser(const config::Grants& grants, const std::string& url) {
  if (!config::url_in_scope(grants, url)) return false;
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    g_clear_error(&error);
    return false;
  }
  return true;
}

void add_bridge_services(desktop::Bridge& bridge, ServiceHost host) {
  // The handlers run after this function has returned, so each shares ownership of the host. Its
  // pool, grants, picked paths and events are references, and their owners must keep them alive
  // for as long as the bridge can call a service.
  auto h = std::make_shared<ServiceHost>(std::move(host));
  bridge.add_service("plugin:dialog|save", [h](const json& args, Reply reply) {
    desktop::show_file_dialog(h->window(), save_dialog_options(args), [h, reply](desktop::FileDialogResult r) {
      // Cancelling counts as success with a null value, and grants nothing.
      if (r.cancelled || r.paths.empty()) return reply.ok(nullptr);
      h->picked.grant(r.paths.front());
      reply.ok(r.paths.front());
    });
  });
  bridge.add_service("plugin:dialog|open", [h](const json& args, Reply reply) {
    desktop::FileDialogOptions o;
    o.filters = filters_of(args);
    o.multiple = args.is_object() && args.value("multiple", false) == true;
    bool multiple = o.multiple;
    desktop::show_file_dialog(h->window(), o, [h, reply, multiple](desktop::FileDialogResult r) {
      if (r.cancelled || r.paths.empty()) return reply.ok(nullptr);
      for (const auto& p : r.paths) h->picked.grant(p);
      // The shape follows the request, not the number of files: with multiple set, one chosen file
      // still comes back as an array.
      reply.ok(multiple ? json(r.paths) : json(r.paths.front()));
    });
  });
  bridge.add_service("plugin:fs|read_text_file", [h](const json& args, Reply reply) {
    std::string path = string_arg(args, "path");
    if (!h->picked.allows(path))
      return reply.fail("This file was not chosen in a dialog, so it cannot be read.");
    h->pool.spawn([path, reply] {
      try {
        reply.ok(desktop::read_text_file(path));
      } catch (const std::exception& e) {
        // This runs on a pool thread, out of reach of the handler that queued it, so the exception
        // has to become the answer here.
        reply.fail(e.what());
      }
    });
  });
  bridge.add_service("plugin:fs|write_text_file", [h](const json& args, Reply reply) {
    std::string path = string_arg(args, "path");
    std::string text = string_arg(args, "text");
    // The digest the file must still have: the backup file is replaced only
    // while it holds what this window wrote last.
    std::optional<std::string> expected;
    // Without the key there is no condition on the old content. A key that is present but not a
    // string throws, so it is not mistaken for a write without a condition.
    if (args.is_object() && args.contains("expected")) expected = string_arg(args, "expected");
    if (!h->picked.allows(path))
      return reply.fail("This file was not chosen in a dialog, so it cannot be saved.");
    h->pool.spawn([path, text = std::move(text), expected = std::move(expected), reply] {
      try {
        desktop::write_text_file(path, text, expected);
        reply.ok(nullptr);
      } catch (const std::exception& e) {
        reply.fail(e.what());
      }
    });
  });
  bridge.add_service("plugin:event|listen", [h](const json& args, Reply reply) {
    reply.ok(h->events.listen(string_arg(args, "event")));
  });
  bridge.add_service("plugin:event|unlisten", [h](const json& args, Reply reply) {
    if (!args.is_object() || !args.contains("id") || !args["id"].is_number_integer())
      return reply.fail("The listener id is missing.");
    h->events.unlisten(string_arg(args, "event"), args["id"].get<long>());
    reply.ok(nullptr);
  });
  bridge.add_service("plugin:opener|open_url", [h](const json& args, Reply reply) {
    std::string url = string_arg(args, "url");
    // open_in_browser repeats this test, but its false does not tell a refused address from a
    // browser that failed to start. Testing first gives each case its own message.
    if (!config::url_in_scope(h->grants, url)) return reply.fail("This address is not allowed.");
    if (!open_in_browser(h->grants, url))
      return reply.fail("Could not open the address in your browser.");
    reply.ok(nullptr);
  });
  bridge.add_service("plugin:process|restart", [h](const json&, Reply) { h->restart(); });
}

}  // namespace plumo::app
