// Start-up and the running application: the context, the worker pool, the
// command dispatcher and the bridge with its services (bridge_services,
// updater_services), the setup hook (updater, menu), the window; restart
// after an update (restart).
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/context.hpp"
#include "app/dispatch.hpp"
#include "app/updater_services.hpp"
#include "desktop/bridge.hpp"
#include "desktop/files.hpp"
#include "desktop/tasks.hpp"
#include "desktop/webview.hpp"

namespace plumo::app {

class Shell;

struct RunOptions {
  const desktop::AssetTable* assets = nullptr;
  // Test builds only: called after each finished load of an application page.
  std::function<void(Shell&)> on_page_loaded;
  // Test builds only: where Node is looked for instead of the fixed places.
  std::vector<std::string> node_candidates;
};

class Shell {
 public:
  Shell(GtkApplication* app, AppContext context, RunOptions options);
  ~Shell();

  desktop::MainWindow& window() { return *window_; }
  const AppContext& context() const { return context_; }
  void emit(const std::string& event, const nlohmann::json& payload);
  bool restart_requested() const { return restart_; }
  const std::filesystem::path& install_path() const { return updater_->install_path(); }
  void quit();

 private:
  void setup();  // the setup hook: updater, menu, menu-event handler
  std::vector<CommandSpec> commands();

  GtkApplication* app_;
  AppContext context_;
  RunOptions options_;
  desktop::TaskPool pool_;
  desktop::PickedPaths picked_;
  desktop::EventRegistry events_;
  std::unique_ptr<UpdaterServices> updater_;
  std::atomic<bool> restart_{false};
  std::unique_ptr<Dispatcher> dispatcher_;
  std::unique_ptr<desktop::Bridge> bridge_;
  std::unique_ptr<desktop::PageStorage> storage_;
  std::unique_ptr<desktop::MainWindow> window_;
};

// The whole native start-up; returns the process status.
int run(int argc, char** argv, RunOptions options);

}  // namespace plumo::app
