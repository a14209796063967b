/*
 * Parses the compiled-in configuration and checks its values, then tests the parser by spoiling
 * one setting at a time in a fresh copy of the same JSON. The later tests cover the policy text,
 * semantic versions and window name patterns. The icon test also reads files from the project
 * directory, so it needs PLUMO_SOURCE_DIR in the environment. Many expectations repeat configured
 * values, so changing one of those, such as the version, means changing it here too.
 */
#include "config/config.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

namespace plumo::config {
namespace {

using nlohmann::json;

TEST(BuildTimeConfig, ParsesWithTheWindowAndIdentity) {
  AppConfig c = load_build_time_config();
  EXPECT_EQ(c.product_name, "Plumo Budget");
  EXPECT_EQ(c.version.text(), "1.0.4");
  EXPECT_EQ(c.identifier, "com.plumoplumo.plumobudget");
  EXPECT_EQ(c.package_name, "plumobudget");
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.url, "index.html");
  EXPECT_EQ(std::make_pair(c.window.width, c.window.height), std::make_pair(1330, 890));
  EXPECT_EQ(std::make_pair(c.window.min_width, c.window.min_height), std::make_pair(520, 540));
  EXPECT_EQ(c.window.background, (std::array<std::uint8_t, 4>{236, 238, 242, 255}));
  EXPECT_FALSE(c.window.drag_drop);
  EXPECT_TRUE(c.updater.require_signed_version);
  ASSERT_EQ(c.updater.endpoints.size(), 1u);
  EXPECT_TRUE(c.updater.endpoints[0].ends_with("/releases/latest.json"));
  // No key is shipped in the configuration; a release build passes its own.
  EXPECT_EQ(parse_config(build_time_json()).updater.pubkey, "");
}

// A file that can't be opened gives an empty string rather than an error, so callers check the
// size before they index into the result.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads four bytes, most significant first: 00 00 00 20 gives 32. The caller must make sure that
// at + 3 is inside the string. Each char goes through uint8_t first, because a signed char holding
// 0x80 or more would otherwise widen to a negative number and spoil the upper bits.
std::uint32_t be32(const std::string& s, std::size_t at) {
  return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint8_t(s[at + 3]);
}

TEST(BuildTimeConfig, BundleIconsAreListedInOrderAndExist) {
  AppConfig c = load_build_time_config();
  EXPECT_EQ(c.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                               "icons/128x128@2x.png", "icons/icon.icns",
                                               "icons/icon.ico"}));
  const char* root = std::getenv("PLUMO_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  for (const auto& icon : c.icons) {
    std::string bytes = read_file(std::filesystem::path(root) / icon);
    ASSERT_GE(bytes.size(), 33u) << icon << " is missing or truncated";
    // The .ico signature begins with a zero byte, so its length is given. Taken as a plain C
    // string it would be empty, and every file starts with an empty string.
    std::string_view magic = icon.ends_with(".png")    ? "\x89PNG\r\n\x1a\n"
                             : icon.ends_with(".icns") ? "icns"
                                                       : std::string_view("\0\0\1\0", 4);
    EXPECT_TRUE(bytes.starts_with(magic)) << icon;
    // An .icns file stores its own total length after the four-byte signature, so a file cut short
    // is caught here.
    if (icon.ends_with(".icns")) {
      EXPECT_EQ(be32(bytes, 4), bytes.size()) << icon;
    }
  }
  // The window icon is made from the first: 32 x 32, 8-bit RGBA, so 4,096 bytes of pixels.
  std::string first = read_file(std::filesystem::path(root) / "icons/32x32.png");
  // The highest index read below is 25. In a PNG the width starts at byte 16, after the 8-byte
  // signature and the first chunk's 4-byte length and 4-byte type, and the height follows at 20.
  ASSERT_GE(first.size(), 26u);
  EXPECT_EQ(be32(first, 16), 32u);
  EXPECT_EQ(be32(first, 20), 32u);
  EXPECT_EQ(first[24], 8);  // bit depth
  EXPECT_EQ(first[25], 6);  // colour type: RGBA
}

TEST(BuildTimeConfig, PubkeyIsABuildSetting) {
  std::string key(152, 'A');
  EXPECT_EQ(parse_config(build_time_json(), key).updater.pubkey, key);
}

TEST(BuildTimeConfig, DefectsAreRefusedWithTheirReason) {
  struct Case {
    const char* name;
    std::function<void(json&)> mutate;
    // A fragment the error message must contain, so a case can't pass because something else was
    // refused.
    const char* reason;
  };
  const Case cases[] = {
      {"version", [](json& j) { j["version"] = "1.0"; }, "semantic version"},
      {"version-leading-zero", [](json& j) { j["version"] = "1.04.0"; }, "semantic version"},
      {"dev-url", [](json& j) { j["build"]["devUrl"] = "not a url"; }, "devUrl"},
      {"grant-window", [](json& j) { j["capability"]["windows"] = {"ma in"}; }, "name pattern"},
      {"plain-http-feed",
       [](json& j) { j["updater"]["endpoints"] = {"http://example.com/releases/latest.json"}; },
       "HTTPS"},
      {"unknown-permission",
       [](json& j) { j["capability"]["permissions"].push_back("shell:allow-execute"); },
       "unknown permission"},
      {"short-pubkey", [](json& j) { j["updater"]["pubkey"] = "abc"; }, "pubkey"},
      {"missing-title", [](json& j) { j["window"].erase("title"); }, "window.title"},
      {"icon-outside", [](json& j) { j["bundle"]["icons"][1] = "icons/../config/plumo.json"; },
       "icons/"},
      {"icon-absolute", [](json& j) { j["bundle"]["icons"] = {"/etc/passwd"}; }, "icons/"},
      {"no-icons", [](json& j) { j["bundle"]["icons"] = json::array(); }, "bundle.icons"},
      {"csp-splice", [](json& j) { j["security"]["csp"][0][1] = {"'self'; script-src *"}; },
       "one source"},
  };
  for (const auto& c : cases) {
    // Parsed anew for each case, so that a defect from an earlier case can't carry over.
    json j = json::parse(build_time_json());
    c.mutate(j);
    try {
      parse_config(j.dump());
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const ConfigError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
  // Text that isn't JSON has to surface as ConfigError too, not as the JSON library's own
  // exception.
  EXPECT_THROW(parse_config("{not json"), ConfigError);
}

TEST(Csp, DirectivesInOrderWithOneHashSourcePerScript) {
  AppConfig c = load_build_time_config();
  std::vector<std::string> hashes = {"'sha256-AAAA'", "'sha256-BBBB'"};
  EXPECT_EQ(
      csp_text(c, hashes),
      "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-AAAA' 'sha256-BBBB'; "
      "worker-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' asset: data: blob:; "
      "font-src 'self'; connect-src 'self' ipc: http://ipc.localhost "
      "https://world.openfoodfacts.org/api/v2/product/; object-src 'none'; base-uri 'none'; "
      "frame-src 'none'");
}

TEST(Semver, ParsesAndOrdersByPrecedence) {
  EXPECT_FALSE(parse_semver("1.0"));
  EXPECT_FALSE(parse_semver("v1.0.0"));
  EXPECT_FALSE(parse_semver("1.0.0-"));
  EXPECT_FALSE(parse_semver("1.0.0-01"));
  EXPECT_FALSE(parse_semver(" 1.0.0"));
  EXPECT_EQ(parse_semver("1.2.3+build.5")->text(), "1.2.3");
  // Each entry ranks below the next: alpha before alpha.1 because a shorter list comes first,
  // alpha.1 before alpha.beta because numbers rank below words, beta.2 before beta.11 because
  // numbers compare by value, and rc.1 before the release itself.
  const char* ascending[] = {"1.0.3",        "1.0.4-alpha",   "1.0.4-alpha.1", "1.0.4-alpha.beta",
                             "1.0.4-beta.2", "1.0.4-beta.11", "1.0.4-rc.1",    "1.0.4",
                             "1.0.10",       "1.1.0",         "2.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(compare(*parse_semver(ascending[i]), *parse_semver(ascending[i + 1])), 0)
        << ascending[i];
    EXPECT_GT(compare(*parse_semver(ascending[i + 1]), *parse_semver(ascending[i])), 0)
        << ascending[i];
  }
  EXPECT_EQ(compare(*parse_semver("1.0.4+a"), *parse_semver("1.0.4+b")), 0);
}

TEST(NamePattern, GlobOnWindowLabels) {
  EXPECT_TRUE(pattern_matches("main", "main"));
  EXPECT_FALSE(pattern_matches("main", "main2"));
  EXPECT_FALSE(pattern_matches("main", "Main"));
  EXPECT_TRUE(pattern_matches("ma*", "main"));
  EXPECT_TRUE(pattern_matches("*", "anything"));
  // The star may take up the b, but the text after it must still match the end of the label, and d
  // is not c.
  EXPECT_FALSE(pattern_matches("a*c", "abd"));
  EXPECT_FALSE(valid_name_pattern(""));
  EXPECT_FALSE(valid_name_pattern("main/x"));
}

}  // namespace
}  // namespace plumo::config
