// The interface's built files as the program carries them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plumo::desktop {

struct Asset {
  std::string_view path;  // as requested, beginning with "/"
  std::string_view mime;
  const std::uint8_t* data;  // Brotli-compressed unless `compressed` is false
  std::size_t size;
  bool compressed;
  bool script;                          // a ".js" file: served only if its digest matches
  std::array<std::uint8_t, 32> sha256;  // of the uncompressed bytes, computed at build time
};

struct AssetTable {
  std::span<const Asset> assets;                    // sorted by path
  std::span<const std::string_view> script_hashes;  // "'sha256-<base64>'", sorted

  const Asset* find(std::string_view path) const;
  std::vector<std::string> hash_sources() const {
    return {script_hashes.begin(), script_hashes.end()};
  }
};

}  // namespace plumo::desktop
