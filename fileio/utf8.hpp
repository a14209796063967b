#pragma once

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF),
// whole or over text that arrives in pieces. A NUL byte is a valid character
// here; callers that refuse it check for it themselves.

#include <cstddef>
#include <string_view>

namespace plumo::fileio {

// How many leading bytes are whole valid characters; what follows is at most
// the start of one character cut off by the end. -1 when invalid.
std::ptrdiff_t utf8_whole_prefix(const unsigned char* begin, std::size_t size);

bool valid_utf8(std::string_view bytes);

}  // namespace plumo::fileio
