/*
 * Checks that a bad configuration ends the process with code 101 and a message, and that the
 * policy text holds a digest for each embedded script. The expected digests are computed here with
 * OpenSSL from the asset bytes, independently of hash_sources.
 */
#include "app/context.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <nlohmann/json.hpp>

#include "app/embedded_assets.hpp"
#include "desktop/asset_server.hpp"

namespace plumo::app {
namespace {

TEST(Context, ABadConfigurationEndsTheProcessWith101BeforeAnyWindow) {
  auto json = nlohmann::json::parse(config::build_time_json());
  json["version"] = "1.0";
  EXPECT_EXIT(
      build_context_or_exit(embedded_assets(), json.dump(), {}), ::testing::ExitedWithCode(101),
      "^creating the application context failed: version \"1.0\" is not a semantic version\n$");
  // Broken JSON, as opposed to a bad value. Only the fixed start of the message is matched, since
  // the rest is the parser's wording.
  EXPECT_EXIT(build_context_or_exit(embedded_assets(), "{", {}), ::testing::ExitedWithCode(101),
              "creating the application context failed");
}

TEST(Context, ThePolicyCarriesOneHashPerEmbeddedScript) {
  AppContext c = build_context_or_exit(embedded_assets(), config::build_time_json(),
                                       config::build_time_pubkey());
  const auto& table = embedded_assets();
  ASSERT_TRUE(table.find("/index.html"));
  std::vector<std::string> expected;
  for (const auto& asset : table.assets) {
    EXPECT_EQ(asset.script, asset.path.ends_with(".js")) << asset.path;
    if (!asset.script) continue;
    std::string bytes;
    ASSERT_TRUE(desktop::asset_bytes(asset, bytes));
    unsigned char digest[SHA256_DIGEST_LENGTH], b64[64];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    int n = EVP_EncodeBlock(b64, digest, sizeof digest);
    expected.push_back("'sha256-" + std::string(reinterpret_cast<char*>(b64), n) + "'");
  }
  ASSERT_FALSE(expected.empty());
  // The lists are compared element by element, so hash_sources has to return its entries in sorted
  // order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(table.hash_sources(), expected);
  for (const auto& h : expected) {
    // A SHA-256 digest has 32 bytes, which Base64 turns into 44 characters. The opening quote with
    // sha256- adds 8 and the closing quote 1, which makes 53.
    EXPECT_EQ(h.size(), 53u);
    EXPECT_NE(c.csp.find(h), std::string::npos);
  }
  EXPECT_EQ(c.csp, config::csp_text(c.config, expected));
}

}  // namespace
}  // namespace plumo::app
