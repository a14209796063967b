/*
 * Walks UTF-8 one character at a time, with a fast path for ASCII runs, and tells invalid bytes
 * apart from a last character that is merely cut off. valid_utf8 accepts only text whose whole
 * prefix is all of it.
 */
#include "fileio/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace plumo::fileio {

std::ptrdiff_t utf8_whole_prefix(const unsigned char* begin, std::size_t size) {
  const unsigned char* p = begin;
  const unsigned char* end = begin + size;
  while (p < end) {
    // Eight ASCII bytes at a time: ledgers are mostly ASCII.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      // The mask picks the top bit of each byte, so byte order does not matter.
      if (word & 0x8080808080808080ULL) break;
      p += 8;
    }
    if (p >= end) break;
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra;
    std::uint32_t min;
    std::uint32_t cp;
    if (c >= 0xc2 && c <= 0xdf) {
      extra = 1, min = 0x80, cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      extra = 2, min = 0x800, cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      extra = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return -1;
    }
    // With e2 82 left, extra is 2 and the character needs 3 bytes, so the prefix ends before e2.
    if (end - p <= extra) {
      for (const unsigned char* q = p + 1; q < end; ++q) {
        if ((*q & 0xc0) != 0x80) return -1;
      }
      break;
    }
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xc0) != 0x80) return -1;
      cp = (cp << 6) | (p[i] & 0x3f);
    }
    // The bytes e0 80 af decode to 0x2f, below the minimum 0x800: overlong.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return -1;
    p += extra + 1;
  }
  return p - begin;
}

bool valid_utf8(std::string_view bytes) {
  return utf8_whole_prefix(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) ==
         static_cast<std::ptrdiff_t>(bytes.size());
}

}  // namespace plumo::fileio
