// The program carries the desktop build of the interface from its own folder
// (the configuration's build.frontendDist), file for file, and never the
// browser build, which alone has a service worker.
#include "app/embedded_assets.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "config/config.hpp"
#include "desktop/asset_server.hpp"

namespace plumo::app {
namespace {

namespace fs = std::filesystem;

TEST(EmbeddedAssets, AreTheDesktopBuildInItsOwnFolderFileForFile) {
  const char* root = std::getenv("PLUMO_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const auto config = nlohmann::json::parse(config::build_time_json());
  const std::string dist = config.at("build").at("frontendDist");
  const fs::path folder = fs::path(root) / dist;

  std::map<std::string, std::string> on_disk;
  for (const auto& f : fs::recursive_directory_iterator(folder)) {
    if (!f.is_regular_file()) continue;
    std::ifstream in(f.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    on_disk["/" + fs::relative(f.path(), folder).generic_string()] = bytes.str();
  }
  ASSERT_TRUE(on_disk.contains("/index.html"));

  std::map<std::string, std::string> embedded;
  for (const auto& asset : embedded_assets().assets) {
    std::string bytes;
    ASSERT_TRUE(desktop::asset_bytes(asset, bytes)) << asset.path;
    embedded[std::string(asset.path)] = bytes;
  }
  EXPECT_FALSE(embedded.contains("/sw.js")) << "the browser build was embedded";
  EXPECT_EQ(embedded.size(), on_disk.size());
  for (const auto& [path, bytes] : on_disk) {
    ASSERT_TRUE(embedded.contains(path)) << path;
    EXPECT_EQ(embedded[path], bytes) << path;
  }
}

// The Personal AI screen saves the connector script from the program's own
// assets; a page must never receive it as HTML.
TEST(EmbeddedAssets, ServeTheConnectorScriptAsJavaScript) {
  const auto response = desktop::serve_asset(embedded_assets(), "/plumobudget-mcp.cjs", "default-src 'self'");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.mime.rfind("text/javascript", 0), 0u) << response.mime;
  EXPECT_NE(response.body.find("plumobudget"), std::string::npos);
}

}  // namespace
}  // namespace plumo::app
