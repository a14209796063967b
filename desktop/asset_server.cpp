/*
 * Turns a request path into a response: the path is looked up, the bytes are decompressed if need
 * be, and a script is hashed before its body is handed over. A failure at any of these steps
 * returns early with its own status and an empty body.
 */
#include "desktop/asset_server.hpp"

#include <brotli/decode.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>

namespace plumo::desktop {

// A binary search, so the table must be sorted by path in byte order. lower_bound gives the first
// entry not below the path, which may be a different one, hence the equality test.
const Asset* AssetTable::find(std::string_view path) const {
  auto it = std::lower_bound(assets.begin(), assets.end(), path,
                             [](const Asset& a, std::string_view p) { return a.path < p; });
  return it != assets.end() && it->path == path ? &*it : nullptr;
}

bool asset_bytes(const Asset& asset, std::string& out) {
  out.clear();
  if (!asset.compressed) {
    out.assign(reinterpret_cast<const char*>(asset.data), asset.size);
    return true;
  }
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return false;
  std::size_t avail_in = asset.size;
  const std::uint8_t* next_in = asset.data;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::uint8_t buffer[65536];
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t avail_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    result =
        BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - avail_out);
  }
  BrotliDecoderDestroyInstance(state);
  // Input that stops early ends the loop without success, and bytes left over after a complete
  // stream count as damage too. On failure out may hold part of the asset.
  return result == BROTLI_DECODER_RESULT_SUCCESS && avail_in == 0;
}

AssetResponse serve_asset(const AssetTable& table, std::string_view path, const std::string& csp) {
  AssetResponse r;
  // Added first so that the early returns below carry them too.
  r.headers.emplace_back("Content-Security-Policy", csp);
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  if (path.empty() || path == "/") path = "/index.html";
  const Asset* asset = table.find(path);
  if (!asset) {
    r.status = 404;
    r.mime = "text/plain";
    return r;
  }
  std::string bytes;
  if (!asset_bytes(*asset, bytes)) {
    r.status = 500;
    r.mime = "text/plain";
    return r;
  }
  if (asset->script) {
    // 'self' in script-src would let any same-origin script run; only the
    // bytes that were hashed at build time may be served as script.
    std::uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    if (std::memcmp(digest, asset->sha256.data(), sizeof digest) != 0) {
      r.status = 403;
      r.mime = "text/plain";
      return r;
    }
  }
  r.mime = std::string(asset->mime);
  r.body = std::move(bytes);
  return r;
}

}  // namespace plumo::desktop
