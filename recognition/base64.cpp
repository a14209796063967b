/*
 * Turns each group of four characters into up to three bytes through a lookup table built at
 * compile time, and gives up with nullopt at the first character out of place.
 */
#include "recognition/base64.hpp"

#include <array>

namespace plumo::recognition {
namespace {

constexpr std::array<std::int8_t, 256> kValues = [] {
  std::array<std::int8_t, 256> v{};
  // '=' keeps -1 as well, so the decoder has to check its place before taking it as zero bits.
  v.fill(-1);
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i)
    v[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return v;
}();

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      std::int8_t v = kValues[c];
      if (v < 0) {
        // "QQ==" has padding 2, so '=' passes at k 2 and 3; "Q=Q=" has padding 1, so its '=' at k
        // 1 fails.
        if (!(last && c == '=' && k >= 4 - padding)) return std::nullopt;
        v = 0;
      }
      group = group << 6 | static_cast<std::uint32_t>(v);
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    // Padding shortens the last group: "QQ==" yields the single byte 0x41.
    if (!last || padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (!last || padding < 1) out.push_back(static_cast<std::uint8_t>(group));
  }
  return out;
}

}  // namespace plumo::recognition
