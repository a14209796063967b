/*
 * Serves small in-memory tables whose entries are compressed with Brotli and hashed as they are
 * added, then checks the responses. One test covers found, missing and mismatched assets, the
 * other compressed bytes that are damaged after they were added.
 */
#include "desktop/asset_server.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>

namespace plumo::desktop {
namespace {

// Owns what the table only points to: assets refer to the bytes in blobs, and table() is a view of
// assets. The fixture must outlive the table, and adds must come before table() is called, since a
// growing vector moves its elements.
struct Fixture {
  std::vector<std::string> blobs;
  std::vector<Asset> assets;
  AssetTable table() const { return {assets, {}}; }

  void add(std::string_view path, std::string_view mime, const std::string& bytes, bool script,
           bool damage_digest = false) {
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 16;
    std::string out(size, '\0');
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                          reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                          reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    // Keeps the strings in place for up to 16 assets. Growth would move them, and the characters
    // of a short string can move with it, leaving the data pointers of earlier assets dangling.
    blobs.reserve(16);
    blobs.push_back(out);
    Asset a{path,
            mime,
            reinterpret_cast<const std::uint8_t*>(blobs.back().data()),
            blobs.back().size(),
            true,
            script,
            {}};
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), a.sha256.data());
    // One flipped bit is enough for a mismatch, while the asset still decompresses.
    if (damage_digest) a.sha256[0] ^= 1;
    assets.push_back(a);
  }
};

TEST(AssetServer, ServesAssetsWithThePolicyAndRefusesChangedScripts) {
  Fixture f;
  // Sorted by path, as the embedding tool writes them.
  f.add("/assets/bad.js", "text/javascript", "console.log('changed')", true,
        /*damage_digest=*/true);
  f.add("/assets/good.js", "text/javascript", "console.log('ok')", true);
  f.add("/index.html", "text/html", "<!doctype html><p>hi</p>", false);
  AssetTable table = f.table();
  const std::string csp = "default-src 'self'";

  auto index = serve_asset(table, "/", csp);
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.body, "<!doctype html><p>hi</p>");
  EXPECT_EQ(index.mime, "text/html");
  ASSERT_FALSE(index.headers.empty());
  EXPECT_EQ(index.headers[0], std::make_pair(std::string("Content-Security-Policy"), csp));

  EXPECT_EQ(serve_asset(table, "/assets/good.js", csp).body, "console.log('ok')");
  auto bad = serve_asset(table, "/assets/bad.js", csp);
  EXPECT_EQ(bad.status, 403);
  EXPECT_TRUE(bad.body.empty());

  auto missing = serve_asset(table, "/assets/none.js", csp);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.headers[0].second, csp);
  EXPECT_EQ(serve_asset(table, "/INDEX.HTML", csp).status, 404);
  EXPECT_EQ(serve_asset(table, "/index.html/", csp).status, 404);
}

TEST(AssetServer, DamagedCompressedBytesAreNotServed) {
  Fixture f;
  f.add("/index.html", "text/html", std::string(4000, 'x') + "end", false);
  f.blobs.back()[f.blobs.back().size() / 2] ^= 0x5a;
  f.blobs.back().resize(f.blobs.back().size() - 2);
  auto r = serve_asset(f.table(), "/index.html", "x");
  // Any refusal will do; the test doesn't depend on which step notices the damage.
  EXPECT_NE(r.status, 200);
}

}  // namespace
}  // namespace plumo::desktop
