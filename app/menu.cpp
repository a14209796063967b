/*
 * Turns the menu's data table into a GTK menu bar and routes activations back to the caller's
 * callbacks. Accelerators are checked first, so a bad one ends the build before the application is
 * touched. Then the actions are registered on the application and the menu model is built, whose
 * items name those actions. Items marked as own share one action that carries their id as a
 * string; the others each have an action of their own, found by the item's id.
 */
#include "app/menu.hpp"

#include <memory>

namespace plumo::app {
namespace {

// Lives on the heap so that the signal handlers can share one address that stays put after
// build_menu returns.
struct Bound {
  MenuActions actions;
};

// The predefined items' actions: each runs one of MenuActions, or the web
// view's editing command.
struct Predefined {
  const char* name;
  // Each row sets either this member pointer or editing_command and leaves the other null; the
  // activation handler relies on that.
  std::function<void()> MenuActions::*run;
  const char* editing_command;
};
const Predefined kPredefined[] = {
    {"about", &MenuActions::about, nullptr},
    {"quit", &MenuActions::quit, nullptr},
    {"minimize", &MenuActions::minimize, nullptr},
    {"zoom", &MenuActions::zoom, nullptr},
    {"close-window", &MenuActions::close_window, nullptr},
    {"undo", nullptr, "Undo"},
    {"redo", nullptr, "Redo"},
    {"cut", nullptr, "Cut"},
    {"copy", nullptr, "Copy"},
    {"paste", nullptr, "Paste"},
    {"select-all", nullptr, "SelectAll"},
};

}  // namespace

const std::vector<Submenu>& menu_layout() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. A predefined id here must match a name in kPredefined, or its item has no action behind
  // it. The two About items differ: "about" opens the native panel, while "menu-about" is sent out
  // as an event.
  static const std::vector<Submenu> layout = {
      {"Plumo Budget",
       {{"About Plumo Budget", "about", "", false},
        {"", "", "", false},
        {"Quit Plumo Budget", "quit", "<Control>q", false}}},
      {"File",
       {{"New Transaction", "menu-new-transaction", "<Control>n", true},
        {"", "", "", false},
        {"Export Data...", "menu-export", "<Control>e", true},
        {"Import Data...", "menu-import", "<Control>i", true},
        {"", "", "", false},
        {"Preferences...", "menu-preferences", "<Control>comma", true}}},
      {"Edit",
       {{"Undo", "undo", "<Control>z", false},
        {"Redo", "redo", "<Control><Shift>z", false},
        {"", "", "", false},
        {"Cut", "cut", "<Control>x", false},
        {"Copy", "copy", "<Control>c", false},
        {"Paste", "paste", "<Control>v", false},
        {"Select All", "select-all", "<Control>a", false}}},
      {"View",
       {{"Overview", "menu-navigate-dashboard", "<Control>1", true},
        {"Transactions", "menu-navigate-transactions", "<Control>2", true},
        {"Recurring Transactions", "menu-navigate-recurring", "<Control>3", true},
        {"Spending Graph", "menu-navigate-insights", "<Control>4", true}}},
      {"Transaction",
       {{"Add Income", "menu-add-income", "<Control><Shift>i", true},
        {"Add Expense", "menu-add-expense", "<Control><Shift>e", true},
        {"", "", "", false},
        {"Manage Categories...", "menu-manage-categories", "", true}}},
      {"Window",
       {{"Minimize", "minimize", "", false},
        {"Zoom", "zoom", "", false},
        {"", "", "", false},
        {"Close Window", "close-window", "<Control>w", false}}},
      {"Help", {{"About Plumo Budget", "menu-about", "", true}}},
  };
  return layout;
}

std::string build_menu(GtkApplication* app, MenuActions actions,
                       const std::vector<Submenu>& layout) {
  // Check every accelerator before anything is installed.
  for (const auto& sub : layout)
    for (const auto& item : sub.items)
      if (!item.accelerator.empty() &&
          !gtk_accelerator_parse(item.accelerator.c_str(), nullptr, nullptr))
        return "the accelerator \"" + item.accelerator + "\" is not valid";

  auto* bound = new Bound{std::move(actions)};
  // The application owns the callbacks from here on and deletes them when it is finalized, so the
  // raw pointers held by the handlers below stay valid as long as its actions do.
  g_object_set_data_full(G_OBJECT(app), "plumo-menu-actions", bound,
                         [](gpointer p) { delete static_cast<Bound*>(p); });

  GSimpleAction* menu_event = g_simple_action_new("menu-event", G_VARIANT_TYPE_STRING);
  g_signal_connect(menu_event, "activate",
                   G_CALLBACK(+[](GSimpleAction*, GVariant* id, gpointer data) {
                     auto* b = static_cast<Bound*>(data);
                     // An empty std::function throws when called, so a callback left unset makes
                     // the item do nothing.
                     if (b->actions.menu_event)
                       b->actions.menu_event(g_variant_get_string(id, nullptr));
                   }),
                   bound);
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(menu_event));
  g_object_unref(menu_event);

  for (const auto& p : kPredefined) {
    GSimpleAction* action = g_simple_action_new(p.name, nullptr);
    struct Ctx {
      Bound* bound;
      const Predefined* item;
    };
    // One context per action, freed by the closure's destroy notify below. Pointing into
    // kPredefined is sound because that array is static.
    auto* ctx = new Ctx{bound, &p};
    g_signal_connect_data(
        action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
          auto* c = static_cast<Ctx*>(data);
          const MenuActions& actions = c->bound->actions;
          // Tested first because the editing rows have a null run, which must not be dereferenced.
          if (c->item->editing_command) {
            if (actions.edit) actions.edit(c->item->editing_command);
          } else if (const auto& run = actions.*(c->item->run)) {
            run();
          }
        }),
        ctx, [](gpointer p, GClosure*) { delete static_cast<Ctx*>(p); }, GConnectFlags(0));
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
    g_object_unref(action);
  }

  GMenu* bar = g_menu_new();
  for (const auto& sub : layout) {
    GMenu* submenu = g_menu_new();
    GMenu* section = g_menu_new();
    auto close_section = [&] {
      // Leading, doubled or trailing separators leave an empty section, which is dropped. "Undo,
      // Redo, separator, Cut" gives two sections, and GTK draws the line between them.
      if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
        g_menu_append_section(submenu, nullptr, G_MENU_MODEL(section));
      // The submenu holds its own reference to an appended section. A fresh one always follows, so
      // the last close leaves a spare that is released after the loop.
      g_object_unref(section);
      section = g_menu_new();
    };
    for (const auto& item : sub.items) {
      if (item.id.empty()) {
        close_section();
        continue;
      }
      // The part after "::" is the action's string target: "app.menu-event::menu-export" activates
      // "menu-event" with "menu-export", while "quit" becomes plain "app.quit".
      std::string action = item.own ? "app.menu-event::" + item.id : "app." + item.id;
      GMenuItem* entry = g_menu_item_new(item.label.c_str(), action.c_str());
      if (!item.accelerator.empty()) {
        g_menu_item_set_attribute(entry, "accel", "s", item.accelerator.c_str());
        // The attribute above belongs to the menu entry; this call binds the key itself. GTK
        // expects a list that ends in a null pointer.
        const char* accels[] = {item.accelerator.c_str(), nullptr};
        gtk_application_set_accels_for_action(app, action.c_str(), accels);
      }
      g_menu_append_item(section, entry);
      g_object_unref(entry);
    }
    close_section();
    g_object_unref(section);
    g_menu_append_submenu(bar, sub.title.c_str(), G_MENU_MODEL(submenu));
    g_object_unref(submenu);
  }
  gtk_application_set_menubar(app, G_MENU_MODEL(bar));
  g_object_unref(bar);
  return {};
}

}  // namespace plumo::app
