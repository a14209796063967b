#pragma once

// Strict base64 as a data URL carries it: the standard alphabet, padded to a
// multiple of four, "=" only at the end, no white space and no prefix.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace plumo::recognition {

// The decoded bytes, or nullopt when the text is not strict base64.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace plumo::recognition
