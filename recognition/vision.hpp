#pragma once

// The vision entry: one image as strict base64 text in, its recognised text
// (mode other than 1) or its barcodes one a line (mode 1) out as UTF-8 at the
// start of `output`. Returns the number of bytes written, or -1 for every
// failure: input not 1 to 36,700,160 bytes, not strict base64, not exactly one
// image of 1 to 3,600 pixels a side, a failed recognition, a result longer
// than `capacity`. Keeps nothing between calls; safe on any thread.

#include <cstdint>

namespace plumo::recognition {

inline constexpr std::int64_t kMaxImageText = 36'700'160;  // 35 MiB of base64
inline constexpr int kMaxSide = 3'600;

}  // namespace plumo::recognition

extern "C" std::int64_t plumo_vision(const std::uint8_t* input, std::int64_t length,
                                     std::int32_t mode, std::uint8_t* output,
                                     std::int64_t capacity) noexcept;
