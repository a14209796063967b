#pragma once

// Reads a decoded image: its text as lines top to bottom, each line's pieces
// left to right (Tesseract), or its product barcodes in detection order
// (ZXing: EAN-8, EAN-13 and 14-digit ITF). Keeps nothing between calls; each
// call builds its own engine.

#include <string>
#include <vector>

struct Pix;

namespace plumo::recognition::receipt_reader {

// One piece of recognised text. `bounds` is x, y, width, height in image
// coordinates normalised to 0…1 with the origin at the bottom left, so a larger
// y is higher on the page.
struct Fragment {
  struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
  } bounds;
  std::string value;
};

// The text of `image` (any depth), prepared as a photo first. Throws
// std::runtime_error when the engine cannot start or run.
std::string recognize(const Pix* image);

// The payloads of the barcodes on `image`, the same code seen twice given twice.
std::vector<std::string> barcodes(const Pix* image);

// Groups fragments into lines: ordered by vertical middle, a fragment joins the
// last line when its middle lies within 0.52 × the smaller height of the line's
// first fragment; each line ordered by left edge and joined with spaces, the
// lines joined with line feeds. Both orders are stable.
std::string lines(std::vector<Fragment> fragments);

}  // namespace plumo::recognition::receipt_reader
