#pragma once

// Small images for the vision tests, made on the spot with Leptonica and
// ZXing's writer, and a helper that runs the vision entry on them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recognition/pix.hpp"

namespace plumo::recognition::testdata {

// A white 8-bit image.
PixPtr blank(int width, int height);

// `text` drawn by ZXing's writer in `format` ("EAN-8", "EAN-13", "UPC-A",
// "ITF"), each module `scale` pixels wide, with a white margin.
PixPtr barcode(const std::string& format, const std::string& text, int scale = 3);

// `left` and `right` side by side on one white image.
PixPtr side_by_side(const Pix* left, const Pix* right, int gap);

// Runs plumo_vision on the base64 of `bytes`; nothing for −1.
std::optional<std::string> vision(const std::vector<std::uint8_t>& bytes, int mode,
                                  std::int64_t capacity = 1 << 18);
std::optional<std::string> vision_text(const std::string& base64_text, int mode,
                                       std::int64_t capacity = 1 << 18);

}  // namespace plumo::recognition::testdata
