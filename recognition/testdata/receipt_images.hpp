#pragma once

// Receipt images made from known text for the tests and the benchmark: a clean
// render (names at the left, prices set flush right) and "photos" of it with
// the faults of a phone camera (tilt, perspective, uneven light, noise, blur,
// JPEG, a dark table around the paper). Also the base64 encoder the callers of
// the vision entry need.

#include <cstdint>
#include <string>
#include <vector>

#include "recognition/pix.hpp"

namespace plumo::recognition::testdata {

struct ReceiptRow {
  std::string left, right;  // right is set flush with the right margin
};

// A gray receipt `width` pixels wide with one row per entry; text `font_px`
// pixels tall.
PixPtr render_receipt(const std::vector<ReceiptRow>& rows, int width, int font_px);

struct PhotoFaults {
  double tilt_degrees = 3;
  double keystone = 0.03;      // top edge narrower by this share of the width
  double darkest = 0.5;        // light falls to this share across the page
  double noise_sigma = 8;      // gray levels
  int blur_radius = 1;         // box blur half-width, 0 for none
  double table_margin = 0.06;  // dark surround, as a share of each side
  unsigned seed = 1;
};

// A photo of `paper` lying on a dark table, with `faults`.
PixPtr photograph(const Pix* paper, const PhotoFaults& faults);

std::vector<std::uint8_t> encode(const Pix* pix, int format, int jpeg_quality = 80);
std::string base64(const std::vector<std::uint8_t>& bytes);

// A receipt of `items` lines with prices, a subtotal, tax and total; the
// amounts in reading order go to `amounts`.
std::vector<ReceiptRow> sample_receipt(int items, unsigned seed, std::vector<std::string>& amounts);

}  // namespace plumo::recognition::testdata
