// The page's update check and installation ("plugin:updater|check",
// "plugin:updater|download_and_install"), with download progress sent as
// "updater-progress" events. Only the release the last check offered can be
// installed. A build without the maker's key says so before any request.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "config/config.hpp"
#include "desktop/bridge.hpp"
#include "desktop/tasks.hpp"
#include "desktop/updater.hpp"

namespace plumo::app {

class UpdaterServices {
 public:
  using Emit = std::function<void(const std::string& event, const nlohmann::json& payload)>;
  UpdaterServices(const config::AppConfig& config, desktop::TaskPool& pool, Emit emit);
  void add_to(desktop::Bridge& bridge);
  // The executable an installed update replaced, to restart into.
  const std::filesystem::path& install_path() const { return settings_.install_path; }

 private:
  desktop::UpdaterSettings settings_;
  desktop::TaskPool& pool_;
  Emit emit_;
  std::mutex mutex_;
  std::optional<desktop::Release> offered_;
};

}  // namespace plumo::app
