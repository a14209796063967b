/*
 * Pins the menu's contents and the refusal of a bad accelerator. The first test reads the layout
 * as data and compares its titles, ids and keys with fixed lists; the second passes a spoiled copy
 * to build_menu and looks at what the application holds afterwards. Neither one opens a window.
 */
#include "app/menu.hpp"

#include <gtest/gtest.h>

#include <set>

namespace plumo::app {
namespace {

TEST(Menu, LayoutAndAccelerators) {
  const auto& menu = menu_layout();
  std::vector<std::string> titles;
  for (const auto& s : menu) titles.push_back(s.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Plumo Budget", "File", "Edit", "View", "Transaction",
                                              "Window", "Help"}));
  ASSERT_EQ(menu.back().items.size(), 1u);
  EXPECT_EQ(menu.back().items[0].id, "menu-about");
  EXPECT_EQ(menu.back().items[0].label, "About Plumo Budget");
  EXPECT_EQ(menu[1].items.back().id, "menu-preferences");

  // Comparing a whole map catches a missing, an added and a changed item alike. An id used twice
  // would collapse into one entry.
  std::map<std::string, std::string> own;
  std::set<std::string> labels;
  for (const auto& s : menu)
    for (const auto& item : s.items) {
      labels.insert(item.label);
      if (item.own) {
        // rfind with position 0 matches at the start alone, so this is a prefix test.
        EXPECT_EQ(item.id.rfind("menu-", 0), 0u) << item.id;
        own[item.id] = item.accelerator;
      }
      if (!item.accelerator.empty()) {
        // Predefined items are covered here too, though their keys are not in the map below.
        EXPECT_TRUE(gtk_accelerator_parse(item.accelerator.c_str(), nullptr, nullptr))
            << item.accelerator;
      }
    }
  EXPECT_EQ(own, (std::map<std::string, std::string>{
                     {"menu-new-transaction", "<Control>n"},
                     {"menu-export", "<Control>e"},
                     {"menu-import", "<Control>i"},
                     {"menu-preferences", "<Control>comma"},
                     {"menu-navigate-dashboard", "<Control>1"},
                     {"menu-navigate-transactions", "<Control>2"},
                     {"menu-navigate-recurring", "<Control>3"},
                     {"menu-navigate-insights", "<Control>4"},
                     {"menu-add-income", "<Control><Shift>i"},
                     {"menu-add-expense", "<Control><Shift>e"},
                     {"menu-manage-categories", ""},
                     {"menu-about", ""},
                 }));
  for (const char* mac_only : {"Services", "Hide Plumo Budget", "Hide Others", "Show All"})
    EXPECT_EQ(labels.count(mac_only), 0u) << mac_only;
  // The set keeps one copy of a label, so a count of 1 means present, not unique: "About Plumo
  // Budget" stands in two submenus and is stored once.
  for (const char* standard : {"Quit Plumo Budget", "Undo", "Redo", "Cut", "Copy", "Paste",
                               "Select All", "Minimize", "Zoom", "Close Window"})
    EXPECT_EQ(labels.count(standard), 1u) << standard;
}

// The menu's behaviour in a running window (accelerators reaching the page) is
// checked by the window tests; without a display only the refusal is.
TEST(Menu, ARejectedAcceleratorInstallsNothing) {
  GtkApplication* app =
      gtk_application_new("com.plumoplumo.plumobudget.menutest2", G_APPLICATION_NON_UNIQUE);
  std::vector<Submenu> layout = menu_layout();
  // Changes File's first item, New Transaction, in a copy; the shared layout stays as it was. The
  // text is not in GTK's "<Control>n" form, so parsing fails.
  layout[1].items[0].accelerator = "CmdOrCtrl+N";
  EXPECT_EQ(build_menu(app, {}, layout), "the accelerator \"CmdOrCtrl+N\" is not valid");
  EXPECT_EQ(gtk_application_get_menubar(app), nullptr);
  // The actions are registered before the menu bar, so this also shows that the check came ahead
  // of both.
  EXPECT_EQ(g_action_map_lookup_action(G_ACTION_MAP(app), "menu-event"), nullptr);
  g_object_unref(app);
}

}  // namespace
}  // namespace plumo::app
