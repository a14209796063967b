#include "fileio/digest.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plumo::fileio {
namespace {

TEST(Sha256Hex, MatchesKnownDigests) {
  struct Case {
    std::string bytes;
    const char* hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // UTF-8 bytes, not characters, and an embedded NUL is hashed too.
      {"\xc3\xa9", "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c"},
      {std::string("a\0b", 3), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
  };
  for (const auto& c : cases) EXPECT_EQ(sha256_hex(c.bytes), c.hex);
}

}  // namespace
}  // namespace plumo::fileio
