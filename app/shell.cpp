/*
 * Starts the application, wires the page to the native commands and ends or restarts the process.
 * run() builds the context, then enters GTK's loop, where the first activation creates the Shell.
 * The Shell's constructor connects the dispatcher, the bridge and its services, creates the
 * window, runs the setup hook and shows the window, in that order. Calls from the page go through
 * the bridge to the dispatcher, and events go back through emit(). When the loop ends, run() reads
 * the restart flag and either becomes the installed program or returns the status.
 */
#include "app/shell.hpp"

#include <glib-unix.h>
#include <unistd.h>

#include <iostream>

#include "app/assistant_commands.hpp"
#include "app/bridge_services.hpp"
#include "app/menu_actions.hpp"
#include "app/restart.hpp"
#include "app/window_icon.hpp"
#include "desktop/dialogs.hpp"
#include "fileio/pending_files.hpp"
#include "ledger/commands.hpp"
#include "recognition/recognize.hpp"

namespace plumo::app {
namespace {

using nlohmann::json;

// Cancelling is tested first, since an empty path list would otherwise be reported as "no path".
// When several paths come back, the first is used.
ledger::DialogAnswer to_answer(const desktop::FileDialogResult& r) {
  if (r.cancelled) return ledger::DialogAnswer::cancelled();
  if (r.not_a_path || r.paths.empty()) return ledger::DialogAnswer::no_path();
  return ledger::DialogAnswer::chosen(r.paths.front());
}

}  // namespace

Shell::Shell(GtkApplication* app, AppContext context, RunOptions options)
    : app_(app), context_(std::move(context)), options_(std::move(options)), pool_(4) {
  // commands() runs before the window exists, so the command bodies may look the window up when
  // they are called, but not here.
  dispatcher_ = std::make_unique<Dispatcher>(commands(), pool_);
  bridge_ = std::make_unique<desktop::Bridge>(
      context_.config.grants, [this](desktop::Call&& call, desktop::Reply reply) {
        return (*dispatcher_)(std::move(call), std::move(reply));
      });
  // The window accessor is a callback for the same reason: window_ is still null at this point.
  // The last callback sets the flag before it quits, because run() reads it once the loop has
  // ended.
  add_bridge_services(*bridge_, ServiceHost{pool_, context_.config.grants, picked_, events_,
                                            [this] { return window_->window(); },
                                            [this] {
                                              restart_ = true;
                                              quit();
                                            }});

  const std::string& id = context_.config.identifier;
  desktop::WindowOptions w;
  // The options carry plain pointers to the configuration, the bridge and the storage. These are
  // members of the Shell, which must therefore stay in place while the window lives.
  w.config = &context_.config;
  w.assets = context_.assets;
  w.csp = context_.csp;
  w.data_dir = (std::filesystem::path(g_get_user_data_dir()) / id).string();
  w.cache_dir = (std::filesystem::path(g_get_user_cache_dir()) / id).string();
  w.bridge = bridge_.get();
  // The working ledger at its full size, beside (not inside) the web view's
  // own data.
  storage_ = std::make_unique<desktop::PageStorage>(std::filesystem::path(w.data_dir) / "budget");
  storage_->remove_leftovers();
  w.storage = storage_.get();
#ifdef PLUMO_DEV_SERVER
  w.dev_url = context_.config.dev_url;  // development builds only
#endif
  w.open_external = [this](const std::string& uri) {
    open_in_browser(context_.config.grants, uri);
  };
  w.on_page_loaded = [this] {
    events_.clear();
    if (options_.on_page_loaded) options_.on_page_loaded(*this);
  };
  // The page starts loading first: the web process's start-up is the longest
  // wait before the interface is ready. GTK's application window takes the menu
  // bar that exists when it is added to the application, so the setup hook's
  // menu is installed before the window is made.
  window_ = std::make_unique<desktop::MainWindow>(std::move(w));
  setup();
  install_window_icon(id);
  window_->show(app_);
}

// Members are destroyed in reverse order of declaration, so the window goes before the storage and
// the bridge it points to.
Shell::~Shell() = default;

void Shell::quit() { g_application_quit(G_APPLICATION(app_)); }

void Shell::emit(const std::string& event, const json& payload) {
  // An event without a listener is dropped, not queued: a page that starts listening later does
  // not receive it.
  if (!events_.has_listeners(event)) return;
  window_->emit(event, payload, [event](const std::string& error) {
    // A failed menu event is reported because the user's click would otherwise vanish without a
    // trace; failures of other events stay silent.
    if (event == "menu-event") std::cerr << "Failed to emit menu event: " << error << std::endl;
  });
}

std::vector<CommandSpec> Shell::commands() {
  // Each ledger and dialog callback that needs the environment holds a share of it, so it outlives
  // this function.
  auto env = std::make_shared<ledger::Environment>();
  if (auto folder = ledger::default_config_folder(context_.config.identifier))
    env->config_dir = *folder;
  // The pickers belong to the main window: modal over it, centred on it.
  auto parent = [this] { return window_ ? window_->window() : nullptr; };
  // parent() is evaluated when the dialog opens, which gives the window that exists by then.
  env->dialogs.open_existing = [parent](const ledger::DialogFilter& f) {
    desktop::FileDialogOptions o;
    o.filters = {{f.name, f.extensions}};
    return to_answer(desktop::run_file_dialog(parent(), o));
  };
  env->dialogs.save_new = [parent](const ledger::DialogFilter& f, const std::string& name) {
    desktop::FileDialogOptions o;
    o.save = true;
    o.suggested_name = name;
    o.filters = {{f.name, f.extensions}};
    return to_answer(desktop::run_file_dialog(parent(), o));
  };
  CommandBodies b;
  b.ledger_pick = [env](const json& a) { return ledger::ledger_pick(a, *env); };
  b.ledger_read = [env](const json& a) { return ledger::ledger_read(a, *env); };
  b.ledger_write = [env](const json& a) { return ledger::ledger_write(a, *env); };
  b.ledger_forget = [env](const json& a) { return ledger::ledger_forget(a, *env); };
  // Recognition holds a thread for seconds: it gets blocking workers of its own.
  auto blocking = std::make_shared<desktop::TaskPool>(2);
  // This body answers through the reply instead of a return value, because the result arrives
  // later from a worker. at() throws if "image" or "barcode" is missing, before any job is
  // started.
  b.recognize_image = [blocking](const json& a, desktop::Reply reply) {
    recognition::recognize_image(
        a.at("image").get<std::string>(), a.at("barcode").get<bool>(),
        [blocking](std::function<void()> job) { blocking->spawn(std::move(job)); },
        [reply](bool ok, std::string text) {
          ok ? reply.ok(std::move(text)) : reply.fail(std::move(text));
        });
  };
  add_assistant_commands(b, *env,
                         {context_.config.identifier, options_.node_candidates, parent});
  // The bodies are moved out here, so every one of them must be set before this line.
  return command_table(std::move(b));
}

// Needs the bridge and the window to exist already. The updater's events and the menu's own items
// both leave through emit(), so the listener check applies to both.
void Shell::setup() {
  updater_ = std::make_unique<UpdaterServices>(
      context_.config, pool_,
      [this](const std::string& event, const json& payload) { emit(event, payload); });
  updater_->add_to(*bridge_);
  MenuActions actions = window_menu_actions(
      context_.config, [this]() -> desktop::MainWindow& { return *window_; }, [this] { quit(); },
      [this](const std::string& id) { emit("menu-event", id); });
  // An error text means the menu was not installed; start-up then ends with status 101 instead of
  // running without a menu.
  std::string error = build_menu(app_, std::move(actions));
  if (!error.empty()) {
    std::cerr << "Failed to setup app: error encountered during setup hook: " << error << std::endl;
    std::exit(101);
  }
}

int run(int argc, char** argv, RunOptions options) {
  // Comes first because the application object below takes its identifier from the context.
  AppContext context = build_context_or_exit(*options.assets, config::build_time_json(),
                                             config::build_time_pubkey());

  GtkApplication* app =
      gtk_application_new(context.config.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  // Stays on run()'s stack for the whole event loop, so the activate handler can use its address.
  struct State {
    AppContext context;
    RunOptions options;
    std::unique_ptr<Shell> shell;
  } state{std::move(context), std::move(options), nullptr};

  g_signal_connect(app, "activate", G_CALLBACK(+[](GtkApplication* a, gpointer data) {
                     auto* s = static_cast<State*>(data);
                     // Activation can come again, for instance when the program is started a
                     // second time and GApplication passes that on to the first instance. The
                     // existing window is then raised and no second Shell is made.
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
    // Keeps the source installed, so a repeated signal is handled the same way.
    return G_SOURCE_CONTINUE;
  };
  // GLib calls the handler from the main loop, not from inside the signal, which is why it may
  // call g_application_quit.
  g_unix_signal_add(SIGINT, on_signal, app);
  g_unix_signal_add(SIGTERM, on_signal, app);
  fileio::pending_files::install_handlers();

  // GApplication sees the program's name alone and does not parse the other arguments; the full
  // argv is kept for a restart.
  char* gtk_argv[] = {argv[0], nullptr};
  int status = g_application_run(G_APPLICATION(app), 1, gtk_argv);
  // The shell is left standing: a worker may still wait for a dialog that will
  // never answer now, and joining it would keep the process from ending.
  Shell* shell = state.shell.release();
  // The shell is null if this process was never activated, as when a second start hands over to
  // the running instance.
  bool restart = shell && shell->restart_requested();
  std::filesystem::path program = shell ? shell->install_path() : std::filesystem::path();
  // The path is empty when the executable could not be determined at start-up; the process then
  // ends normally.
  if (restart && !program.empty())
    return restart_program(program, shell->window().view(), argc, argv);
  return status;
}

}  // namespace plumo::app
