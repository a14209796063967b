#include "app/shell.hpp"

#include <glib-unix.h>
#include <unistd.h>

#include <chrono>
#include <iostream>

#include "app/menu.hpp"
#include "config/permissions.hpp"
#include "desktop/dialogs.hpp"
#include "fileio/pending_files.hpp"
#include "ledger/commands.hpp"

// From the compiled icon resource (icon_resources.cpp).
void plumo_icons_register_resource();

namespace plumo::app {
namespace {

// The window icon: the application identifier's icon from the compiled-in
// resource, which holds it in the icon theme's layout.
void install_window_icon(const std::string& identifier) {
  static bool registered = false;
  if (!registered) {
    plumo_icons_register_resource();
    registered = true;
  }
  if (GdkDisplay* display = gdk_display_get_default())
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(display), "/plumo/icons");
  gtk_window_set_default_icon_name(identifier.c_str());
}

using nlohmann::json;

std::filesystem::path self_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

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

std::string string_arg(const json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string())
    throw std::runtime_error(std::string("The ") + key + " is missing.");
  return args[key].get<std::string>();
}

ledger::DialogAnswer to_answer(const desktop::FileDialogResult& r) {
  if (r.cancelled) return ledger::DialogAnswer::cancelled();
  if (r.not_a_path || r.paths.empty()) return ledger::DialogAnswer::no_path();
  return ledger::DialogAnswer::chosen(r.paths.front());
}

}  // namespace

Shell::Shell(GtkApplication* app, AppContext context, RunOptions options)
    : app_(app), context_(std::move(context)), options_(std::move(options)), pool_(4) {
  updater_.endpoint = context_.config.updater.endpoints.front();
  updater_.pubkey = context_.config.updater.pubkey;
  updater_.require_signed_version = context_.config.updater.require_signed_version;
  updater_.current = context_.config.version;
  updater_.install_path = self_executable();

  dispatcher_ = std::make_unique<Dispatcher>(commands(), pool_);
  bridge_ = std::make_unique<desktop::Bridge>(
      context_.config.grants, [this](desktop::Call&& call, desktop::Reply reply) {
        return (*dispatcher_)(std::move(call), std::move(reply));
      });
  add_services();

  const std::string& id = context_.config.identifier;
  desktop::WindowOptions w;
  w.config = &context_.config;
  w.assets = context_.assets;
  w.csp = context_.csp;
  w.data_dir = (std::filesystem::path(g_get_user_data_dir()) / id).string();
  w.cache_dir = (std::filesystem::path(g_get_user_cache_dir()) / id).string();
  w.bridge = bridge_.get();
#ifdef PLUMO_DEV_SERVER
  w.dev_url = context_.config.dev_url;  // development builds only
#endif
  w.open_external = [this](const std::string& uri) {
    if (!config::url_in_scope(context_.config.grants, uri)) return;
    g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr);
  };
  w.on_page_loaded = [this] {
    events_.clear();
    if (options_.on_page_loaded) options_.on_page_loaded(*this);
  };
  // GTK's application window takes the menu bar that exists when it is added to
  // the application, so the setup hook's menu is installed just before it.
  setup();
  install_window_icon(id);
  window_ = std::make_unique<desktop::MainWindow>(app_, std::move(w));
}

Shell::~Shell() = default;

void Shell::quit() { g_application_quit(G_APPLICATION(app_)); }

void Shell::emit(const std::string& event, const json& payload) {
  if (!events_.has_listeners(event)) return;
  window_->emit(event, payload, [event](const std::string& error) {
    if (event == "menu-event") std::cerr << "Failed to emit menu event: " << error << std::endl;
  });
}

std::vector<CommandSpec> Shell::commands() {
  auto env = std::make_shared<ledger::Environment>();
  if (auto folder = ledger::default_config_folder(context_.config.identifier))
    env->config_dir = *folder;
  env->dialogs.open_existing = [](const ledger::DialogFilter& f) {
    desktop::FileDialogOptions o;
    o.filters = {{f.name, f.extensions}};
    return to_answer(desktop::run_file_dialog(nullptr, o));
  };
  env->dialogs.save_new = [](const ledger::DialogFilter& f, const std::string& name) {
    desktop::FileDialogOptions o;
    o.save = true;
    o.suggested_name = name;
    o.filters = {{f.name, f.extensions}};
    return to_answer(desktop::run_file_dialog(nullptr, o));
  };
  CommandBodies b;
  b.ledger_pick = [env](const json& a) { return ledger::ledger_pick(a, *env); };
  b.ledger_read = [env](const json& a) { return ledger::ledger_read(a, *env); };
  b.ledger_write = [env](const json& a) { return ledger::ledger_write(a, *env); };
  b.ledger_forget = [env](const json& a) { return ledger::ledger_forget(a, *env); };
  return command_table(std::move(b));
}

void Shell::add_services() {
  using desktop::Reply;
  bridge_->add_service("plugin:dialog|save", [this](const json& args, Reply reply) {
    desktop::FileDialogOptions o;
    o.save = true;
    if (args.is_object() && args.contains("defaultPath") && args["defaultPath"].is_string()) {
      std::filesystem::path suggested = args["defaultPath"].get<std::string>();
      o.suggested_name = suggested.filename().string();
      std::error_code ec;
      if (suggested.is_absolute() && std::filesystem::is_directory(suggested.parent_path(), ec))
        o.folder = suggested.parent_path().string();
    }
    o.filters = filters_of(args);
    desktop::show_file_dialog(window_->window(), o, [this, reply](desktop::FileDialogResult r) {
      if (r.cancelled || r.paths.empty()) return reply.ok(nullptr);
      picked_.grant(r.paths.front());
      reply.ok(r.paths.front());
    });
  });
  bridge_->add_service("plugin:dialog|open", [this](const json& args, Reply reply) {
    desktop::FileDialogOptions o;
    o.filters = filters_of(args);
    o.multiple = args.is_object() && args.value("multiple", false) == true;
    bool multiple = o.multiple;
    desktop::show_file_dialog(window_->window(), o,
                              [this, reply, multiple](desktop::FileDialogResult r) {
                                if (r.cancelled || r.paths.empty()) return reply.ok(nullptr);
                                for (const auto& p : r.paths) picked_.grant(p);
                                reply.ok(multiple ? json(r.paths) : json(r.paths.front()));
                              });
  });
  bridge_->add_service("plugin:fs|read_text_file", [this](const json& args, Reply reply) {
    std::string path = string_arg(args, "path");
    if (!picked_.allows(path))
      return reply.fail("This file was not chosen in a dialog, so it cannot be read.");
    pool_.spawn([path, reply] {
      try {
        reply.ok(desktop::read_text_file(path));
      } catch (const std::exception& e) {
        reply.fail(e.what());
      }
    });
  });
  bridge_->add_service("plugin:fs|write_text_file", [this](const json& args, Reply reply) {
    std::string path = string_arg(args, "path");
    std::string text = string_arg(args, "text");
    if (!picked_.allows(path))
      return reply.fail("This file was not chosen in a dialog, so it cannot be saved.");
    pool_.spawn([path, text = std::move(text), reply] {
      try {
        desktop::write_text_file(path, text);
        reply.ok(nullptr);
      } catch (const std::exception& e) {
        reply.fail(e.what());
      }
    });
  });
  bridge_->add_service("plugin:event|listen", [this](const json& args, Reply reply) {
    reply.ok(events_.listen(string_arg(args, "event")));
  });
  bridge_->add_service("plugin:event|unlisten", [this](const json& args, Reply reply) {
    if (!args.is_object() || !args.contains("id") || !args["id"].is_number_integer())
      return reply.fail("The listener id is missing.");
    events_.unlisten(string_arg(args, "event"), args["id"].get<long>());
    reply.ok(nullptr);
  });
  bridge_->add_service("plugin:opener|open_url", [this](const json& args, Reply reply) {
    std::string url = string_arg(args, "url");
    if (!config::url_in_scope(context_.config.grants, url))
      return reply.fail("This address is not allowed.");
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
      g_clear_error(&error);
      return reply.fail("Could not open the address in your browser.");
    }
    reply.ok(nullptr);
  });
  bridge_->add_service("plugin:process|restart", [this](const json&, Reply) {
    restart_ = true;
    quit();
  });
}

void Shell::add_updater() {
  using desktop::Reply;
  bridge_->add_service("plugin:updater|check", [this](const json& args, Reply reply) {
    long timeout = 20000;
    if (args.is_object() && args.contains("timeout") && args["timeout"].is_number()) {
      timeout = static_cast<long>(args["timeout"].get<double>());
      if (timeout <= 0) timeout = 20000;
    }
    pool_.spawn([this, timeout, reply] {
      try {
        auto release = desktop::check_for_update(updater_, timeout);
        {
          std::lock_guard lock(update_mutex_);
          offered_ = release;
        }
        if (!release) return reply.ok(nullptr);
        json out = {{"version", release->version}, {"currentVersion", updater_.current.text()}};
        if (!release->date.empty()) out["date"] = release->date;
        if (!release->body.empty()) out["body"] = release->body;
        reply.ok(out);
      } catch (const std::exception& e) {
        reply.fail(e.what());
      }
    });
  });
  bridge_->add_service(
      "plugin:updater|download_and_install", [this](const json& args, Reply reply) {
        std::string version = string_arg(args, "version");
        std::optional<desktop::Release> release;
        {
          std::lock_guard lock(update_mutex_);
          release = offered_;
        }
        if (!release || release->version != version)
          return reply.fail("Check for updates again before installing.");
        pool_.spawn([this, release = *release, reply] {
          try {
            auto last = std::make_shared<std::chrono::steady_clock::time_point>();
            desktop::download_and_install(
                updater_, release,
                [this, last](std::uint64_t done, std::optional<std::uint64_t> total) {
                  auto now = std::chrono::steady_clock::now();
                  if (now - *last < std::chrono::milliseconds(100) && (!total || done < *total))
                    return;
                  *last = now;
                  json payload = {{"downloaded", done},
                                  {"total", total ? json(*total) : json(nullptr)}};
                  desktop::run_on_main([this, payload] { emit("updater-progress", payload); });
                });
            reply.ok(nullptr);
          } catch (const std::exception& e) {
            reply.fail(e.what());
          }
        });
      });
}

void Shell::setup() {
  add_updater();
  MenuActions actions;
  actions.menu_event = [this](const std::string& id) { emit("menu-event", id); };
  actions.about = [this] {
    gtk_show_about_dialog(window_->window(), "program-name", "Plumo Budget", "version", "1.0.4",
                          nullptr);
  };
  actions.quit = [this] { quit(); };
  actions.minimize = [this] { gtk_window_minimize(window_->window()); };
  actions.zoom = [this] {
    if (gtk_window_is_maximized(window_->window()))
      gtk_window_unmaximize(window_->window());
    else
      gtk_window_maximize(window_->window());
  };
  actions.close_window = [this] { gtk_window_close(window_->window()); };
  actions.edit = [this](const char* command) {
    webkit_web_view_execute_editing_command(window_->view(), command);
  };
  std::string error = build_menu(app_, std::move(actions));
  if (!error.empty()) {
    std::cerr << "Failed to setup app: error encountered during setup hook: " << error << std::endl;
    std::exit(101);
  }
}

int run(int argc, char** argv, RunOptions options) {
  AppContext context = build_context_or_exit(*options.assets, config::build_time_json(),
                                             config::build_time_pubkey());

  GtkApplication* app =
      gtk_application_new(context.config.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  struct State {
    AppContext context;
    RunOptions options;
    std::unique_ptr<Shell> shell;
  } state{std::move(context), std::move(options), nullptr};

  g_signal_connect(app, "activate", G_CALLBACK(+[](GtkApplication* a, gpointer data) {
                     auto* s = static_cast<State*>(data);
                     if (s->shell) {
                       gtk_window_present(s->shell->window().window());
                       return;
                     }
                     s->shell = std::make_unique<Shell>(a, s->context, s->options);
                   }),
                   &state);
  // SIGINT and SIGTERM end the event loop the normal way.
  auto on_signal = +[](gpointer a) -> gboolean {
    g_application_quit(G_APPLICATION(a));
    return G_SOURCE_CONTINUE;
  };
  g_unix_signal_add(SIGINT, on_signal, app);
  g_unix_signal_add(SIGTERM, on_signal, app);
  fileio::pending_files::install_handlers();

  char* gtk_argv[] = {argv[0], nullptr};
  int status = g_application_run(G_APPLICATION(app), 1, gtk_argv);
  // The shell is left standing: a worker may still wait for a dialog that will
  // never answer now, and joining it would keep the process from ending.
  Shell* shell = state.shell.release();
  bool restart = shell && shell->restart_requested();
  std::filesystem::path program = shell ? shell->install_path() : std::filesystem::path();
  if (restart && !program.empty()) {
    fileio::pending_files::release_all();  // exec runs no exit handlers
    // The page's process would otherwise outlive the program it belonged to.
    webkit_web_view_terminate_web_process(shell->window().view());
    desktop::exec_program(program, argc, argv);
    std::cerr << "The application could not restart." << std::endl;
    return 101;
  }
  return status;
}

}  // namespace plumo::app
