// Answers the web view's requests under the application's own scheme from the
// embedded asset table. Pure: no GTK or WebKit, so it is tested directly.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/assets.hpp"

namespace plumo::desktop {

struct AssetResponse {
  int status = 200;
  std::string mime;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// `path` is the request URI's path ("/" means "/index.html"). Every response
// carries the content security policy. A script whose bytes do not hash to its
// build-time digest is refused (403), as is an asset that does not decompress.
AssetResponse serve_asset(const AssetTable& table, std::string_view path, const std::string& csp);

// Brotli decompression of one asset; false when the bytes are damaged.
bool asset_bytes(const Asset& asset, std::string& out);

}  // namespace plumo::desktop
