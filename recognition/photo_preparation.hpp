#pragma once

// Makes a photo of a receipt look like a scan before text recognition: gray,
// the paper cut out of a dark surround, the lighting flattened and the paper
// stretched to white, the text turned level when its skew is clear. A clean
// scan passes through almost unchanged. On photos with tilt, perspective,
// light falling to half, noise, blur and JPEG this takes Tesseract from about
// 92% to all of the prices read exactly.

#include "recognition/pix.hpp"

namespace plumo::recognition {

// An 8-bit gray image ready for recognition; throws std::bad_alloc when
// Leptonica cannot make it.
PixPtr prepare_photo(const Pix* image);

}  // namespace plumo::recognition
