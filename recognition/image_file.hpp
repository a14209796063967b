#pragma once

// What an encoded image file holds, read from its header without decoding any
// pixels: the format, the pixel size of the first image and how many images
// the file carries (pages of a TIFF, frames of a GIF or an animated PNG).

#include <cstdint>
#include <optional>
#include <span>

namespace plumo::recognition {

struct ImageFile {
  int format = 0;  // Leptonica's IFF_* code
  int width = 0, height = 0;
  long images = 0;
};

// Nothing when the bytes are no image format that Leptonica reads.
std::optional<ImageFile> read_image_file(std::span<const std::uint8_t> bytes);

// The image counts that Leptonica does not give; nothing for a damaged file.
std::optional<long> gif_frame_count(std::span<const std::uint8_t> bytes);
std::optional<long> png_frame_count(std::span<const std::uint8_t> bytes);

// Leptonica reports problems on standard error; the vision entry reports none.
void silence_leptonica();

}  // namespace plumo::recognition
