#include "app/bridge_services.hpp"

#include <gtest/gtest.h>

namespace plumo::app {
namespace {

using nlohmann::json;

// The page names the file it suggests; the folder the dialog opens in stays
// the user's, even for an absolute path into an existing folder.
TEST(BridgeServices, SaveDialogTakesOnlyTheSuggestedFileName) {
  const struct {
    json default_path;
    const char* name;
  } cases[] = {
      {"Plumo Budget 2026-12-31.json", "Plumo Budget 2026-12-31.json"},
      {"/tmp/export.csv", "export.csv"},
      {"/etc/cron.d/evil", "evil"},
      {"../../outside.csv", "outside.csv"},
      {nullptr, ""},
      {42, ""},
  };
  for (const auto& c : cases) {
    json args = {{"defaultPath", c.default_path},
                 {"filters", json::array({{{"name", "Plumo Budget"}, {"extensions", {"json"}}}})}};
    desktop::FileDialogOptions o = save_dialog_options(args);
    EXPECT_TRUE(o.save);
    EXPECT_EQ(o.suggested_name, c.name) << c.default_path;
    EXPECT_EQ(o.folder, "") << c.default_path;
    ASSERT_EQ(o.filters.size(), 1u);
    EXPECT_EQ(o.filters[0].first, "Plumo Budget");
  }
}

}  // namespace
}  // namespace plumo::app
