// The application context: the build-time configuration, the policy text with
// the script digests, and the embedded assets, built once before the event loop.
#pragma once

#include <string>
#include <string_view>

#include "config/config.hpp"
#include "desktop/assets.hpp"

namespace plumo::app {

struct AppContext {
  config::AppConfig config;
  std::string csp;
  const desktop::AssetTable* assets = nullptr;
};

// Builds the context; throws on a configuration defect.
AppContext build_context(const desktop::AssetTable& assets, std::string_view config_json,
                         std::string_view pubkey);

// Builds it on a thread of its own with an 8 MiB stack and joins it. On any
// failure prints one line to standard error and ends the process with 101.
AppContext build_context_or_exit(const desktop::AssetTable& assets, std::string_view config_json,
                                 std::string_view pubkey);

}  // namespace plumo::app
