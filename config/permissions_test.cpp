/*
 * Runs the service and URL checks against the grants of the compiled-in configuration, not against
 * made-up ones. The tests share one parsed copy, and the tables pair an input with the answer
 * expected. Adding or removing a permission or scope entry in the configuration may therefore need
 * a matching change in the counts or rows here.
 */
#include "config/permissions.hpp"

#include <gtest/gtest.h>

#include <map>

namespace plumo::config {
namespace {

// Parsed on the first call and kept until the program ends, so the reference stays valid from test
// to test. If parsing throws, the calling test fails and the next call tries again.
const Grants& grants() {
  static const AppConfig c = load_build_time_config();
  return c.grants;
}

TEST(Grants, TheTableHoldsTheGrantedKeysByModule) {
  // The total is the sum of the counts per module below, so a new permission changes both.
  EXPECT_EQ(grants().keys.size(), 107u);
  std::map<std::string, int> per_module;
  for (const auto& key : grants().keys) {
    ASSERT_EQ(key.rfind("plugin:", 0), 0u) << key;
    // 7 is the length of the prefix. In plugin:dialog|save the bar is at index 13, so 13 - 7 = 6
    // characters are taken, giving dialog.
    per_module[key.substr(7, key.find('|') - 7)]++;
  }
  EXPECT_EQ(per_module, (std::map<std::string, int>{{"app", 8},
                                                    {"dialog", 2},
                                                    {"event", 4},
                                                    {"fs", 2},
                                                    {"image", 5},
                                                    {"menu", 22},
                                                    {"opener", 1},
                                                    {"path", 9},
                                                    {"process", 1},
                                                    {"resources", 1},
                                                    {"tray", 16},
                                                    {"updater", 4},
                                                    {"webview", 4},
                                                    {"window", 28}}));
}

TEST(Grants, CheckerTable) {
  struct Case {
    const char* window;
    const char* key;
    bool granted;
  };
  // The refused rows cover commands that aren't granted, keys that differ from a granted one by
  // case, a trailing space or a missing letter, names without the prefix, and windows other than
  // main, including an empty label.
  const Case cases[] = {
      {"main", "plugin:dialog|save", true},
      {"main", "plugin:dialog|open", true},
      {"main", "plugin:fs|write_text_file", true},
      {"main", "plugin:fs|read_text_file", true},
      {"main", "plugin:event|listen", true},
      {"main", "plugin:opener|open_url", true},
      {"main", "plugin:updater|download_and_install", true},
      {"main", "plugin:process|restart", true},
      {"main", "plugin:window|is_focused", true},
      {"main", "plugin:window|close", false},
      {"main", "plugin:window|set_size", false},
      {"main", "plugin:window|set_position", false},
      {"main", "plugin:window|set_title", false},
      {"main", "plugin:window|hide", false},
      {"main", "plugin:window|start_dragging", false},
      {"main", "plugin:process|exit", false},
      {"main", "plugin:opener|open_path", false},
      {"main", "plugin:opener|reveal_item_in_dir", false},
      {"main", "plugin:fs|remove", false},
      {"main", "plugin:fs|read_file", false},
      {"main", "plugin:shell|execute", false},
      {"main", "plugin:Dialog|save", false},
      {"main", "plugin:dialog|save ", false},
      {"main", "plugin:dialog|sav", false},
      {"main", "dialog|save", false},
      {"main", "ledger_read", false},
      {"main", "", false},
      {"other", "plugin:dialog|save", false},
      {"main2", "plugin:dialog|save", false},
      {"", "plugin:dialog|save", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_granted(grants(), c.window, c.key), c.granted) << c.window << " " << c.key;
}

TEST(OpenerScope, MatchesOnTheParsedUrl) {
  struct Case {
    const char* url;
    bool allowed;
  };
  // Host and scheme ignore case, and port 443 equals no port, but 8443 differs. Origins granted as
  // a whole accept a path, query or fragment, while the nodejs.org entry accepts its exact path
  // alone, so an added slash or %2F is refused. Where plumobudget.com stands before an @, in a
  // path or at the start of a longer name, the parsed host is something else. The mailto row has
  // no host at all.
  const Case cases[] = {
      {"https://plumobudget.com/", true},
      {"https://plumobudget.com", true},
      {"https://plumobudget.com/help?x=1#top", true},
      {"https://PlumoBudget.com/help", true},
      {"HTTPS://plumobudget.com/help", true},
      {"https://plumobudget.com:443/help", true},
      {"https://plumoplumo.com/privacy", true},
      {"https://nodejs.org/en/download", true},
      {"https://nodejs.org/en/download/", false},
      {"https://nodejs.org/en/download?evil=1", false},
      {"https://nodejs.org/en/download#x", false},
      {"https://nodejs.org/en%2Fdownload", false},
      {"https://nodejs.org/en/download/../../evil", false},
      {"https://nodejs.org/", false},
      {"http://plumobudget.com/", false},
      {"https://plumobudget.com:8443/", false},
      {"https://plumobudget.com.evil.example/", false},
      {"https://evil.example/plumobudget.com/", false},
      {"https://evilplumobudget.com/", false},
      {"https://plumobudget.com@evil.example/", false},
      {"https://user@plumobudget.com/", false},
      {"https://plumobudget.com./", false},
      {"https://sub.plumobudget.com/", false},
      {"https://plumobudget.com\\@evil.example/", false},
      {" https://plumobudget.com/", false},
      {"https://plumobudget.com/\n", false},
      {"javascript:alert(1)//https://plumobudget.com/", false},
      {"file:///etc/passwd", false},
      {"mailto:help@plumobudget.com", false},
      {"", false},
      {"not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(url_in_scope(grants(), c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace plumo::config
