// Start-up and the running application: context, window, bridge with its
// services, menu, updater and restart.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/context.hpp"
#include "app/dispatch.hpp"
#include "desktop/bridge.hpp"
#include "desktop/files.hpp"
#include "desktop/tasks.hpp"
#include "desktop/updater.hpp"
#include "desktop/webview.hpp"

namespace plumo::app {

class Shell;

struct RunOptions {
  const desktop::AssetTable* assets = nullptr;
  // Test builds only: called after each finished load of an application page.
  std::function<void(Shell&)> on_page_loaded;
};

class Shell {
 public:
  Shell(GtkApplication* app, AppContext context, RunOptions options);
  ~Shell();

  desktop::MainWindow& window() { return *window_; }
  const AppContext& context() const { return context_; }
  void emit(const std::string& event, const nlohmann::json& payload);
  bool restart_requested() const { return restart_; }
  const std::filesystem::path& install_path() const { return updater_.install_path; }
  void quit();

 private:
  void setup();  // the setup hook: updater, menu, menu-event handler
  void add_services();
  void add_updater();
  std::vector<CommandSpec> commands();

  GtkApplication* app_;
  AppContext context_;
  RunOptions options_;
  desktop::TaskPool pool_;
  desktop::PickedPaths picked_;
  desktop::EventRegistry events_;
  desktop::UpdaterSettings updater_;
  std::mutex update_mutex_;
  std::optional<desktop::Release> offered_;
  std::atomic<bool> restart_{false};
  std::unique_ptr<Dispatcher> dispatcher_;
  std::unique_ptr<desktop::Bridge> bridge_;
  std::unique_ptr<desktop::MainWindow> window_;
};

// The whole native start-up; returns the process status.
int run(int argc, char** argv, RunOptions options);

}  // namespace plumo::app
