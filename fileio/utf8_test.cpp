/*
 * Runs one table of byte strings through both functions. The prefix length is compared directly,
 * and valid_utf8 must hold exactly when that length equals the size of the string.
 */
#include "fileio/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plumo::fileio {
namespace {

std::ptrdiff_t whole(const std::string& s) {
  return utf8_whole_prefix(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

TEST(Utf8, StrictWholeAndCutText) {
  struct Case {
    const char* what;
    std::string bytes;
    std::ptrdiff_t whole;  // -1: invalid
  };
  // The 16 ASCII bytes are two full eight-byte steps; the strings with a NUL pass their length,
  // since a plain literal would stop there.
  const Case cases[] = {
      {"empty", "", 0},
      {"ASCII past the eight-byte steps", "record,id,date,x", 16},
      {"NUL is a character", std::string("a\0b", 3), 3},
      {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", 9},
      {"the last code point", "\xf4\x8f\xbf\xbf", 4},
      {"a character cut by the end", "ab\xe2\x82", 2},
      {"a cut start byte alone", "ab\xf0", 2},
      {"a cut character with a bad continuation", "ab\xe2(", -1},
      {"overlong two bytes", "\xc0\xaf", -1},
      {"overlong three bytes", "\xe0\x80\xaf", -1},
      {"surrogate", "\xed\xa0\x80", -1},
      {"above U+10FFFF", "\xf4\x90\x80\x80", -1},
      {"a lone continuation byte", "a\x80", -1},
      {"0xff", "\xff", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(whole(c.bytes), c.whole) << c.what;
    // The cut "ab\xe2\x82" has a prefix of 2 out of 4 bytes, so it must not be valid.
    EXPECT_EQ(valid_utf8(c.bytes), c.whole == static_cast<std::ptrdiff_t>(c.bytes.size())) << c.what;
  }
}

}  // namespace
}  // namespace plumo::fileio
