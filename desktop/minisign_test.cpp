/*
 * Signs sample data with freshly made keys and checks which keys, signatures and comments are
 * accepted. Each refusal starts from a good signature and changes one thing, or signs with another
 * key, so it reaches a particular check in verify_signature. The version tests work on plain
 * comment text and need no keys.
 */
#include "desktop/minisign.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "desktop/testing/signing.hpp"

namespace plumo::desktop {
namespace {

using testing::base64;
using testing::make_keys;
using testing::sign;

const std::string kData = "the release bytes\x01\x02";
const std::string kComment = "timestamp:1767139200\tfile:plumo-budget\tversion:1.0.5";

TEST(Minisign, PublicKeyForms) {
  auto keys = make_keys();
  EXPECT_EQ(keys.public_base64.size(), 152u);
  auto a = parse_public_key(keys.public_base64);
  auto b = parse_public_key(keys.public_file);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->key, b->key);
  EXPECT_FALSE(parse_public_key(""));
  EXPECT_FALSE(parse_public_key("not base64 at all!"));
  // The wrapper is sound, but the key line decodes to 10 bytes instead of 42 and does not start
  // with "Ed".
  EXPECT_FALSE(parse_public_key(base64("untrusted comment: x\n" + base64("Xd12345678") + "\n")));
}

TEST(Minisign, GoodSignaturesVerifyInEveryForm) {
  auto keys = make_keys();
  auto key = *parse_public_key(keys.public_base64);
  for (bool prehashed : {true, false}) {
    std::string file = sign(keys, kData, kComment, prehashed);
    EXPECT_EQ(verify_signature(key, file, kData), kComment);
    EXPECT_EQ(verify_signature(key, base64(file), kData), kComment);
  }
}

TEST(Minisign, DamagedSignaturesAndOtherKeysAreRefused) {
  auto keys = make_keys();
  auto other = make_keys();
  auto key = *parse_public_key(keys.public_base64);
  std::string good = sign(keys, kData, kComment);

  auto refused = [&](const std::string& signature, const std::string& data, const char* why) {
    EXPECT_THROW(verify_signature(key, signature, data), SignatureError) << why;
  };
  std::string data = kData;
  data[3] ^= 1;
  refused(good, data, "changed data");
  refused(good, kData + "x", "appended data");
  refused(sign(other, kData, kComment), kData, "another key");
  // Same key id, another key: the id alone proves nothing.
  auto impostor = other;
  std::memcpy(impostor.key_id, keys.key_id, 8);
  // The matching id passes the key id comparison, so the refusal has to come from the Ed25519
  // check.
  refused(sign(impostor, kData, kComment), kData, "impostor with the same key id");

  std::string changed_comment = good;
  // The signature over the data still holds here; only the global signature notices the edit.
  changed_comment.replace(changed_comment.find("version:1.0.5"), 13, "version:9.9.9");
  refused(changed_comment, kData, "edited trusted comment");

  std::string damaged_sig = good;
  // This is the 20th character of the second line. The first 10 bytes, algorithm and key id, end
  // within the 14th, so the change hits the signature itself while the line stays valid base64.
  std::size_t line2 = damaged_sig.find('\n') + 20;
  damaged_sig[line2] = damaged_sig[line2] == 'A' ? 'B' : 'A';
  refused(damaged_sig, kData, "damaged signature line");

  // rfind matters: "untrusted comment" on the first line contains the same words. The cut leaves
  // two lines where four are needed.
  std::string truncated = good.substr(0, good.rfind("trusted comment"));
  refused(truncated, kData, "no trusted comment");
  refused("", kData, "empty");
  refused("garbage", kData, "garbage");
}

TEST(Minisign, TrustedCommentMustNameTheVersion) {
  EXPECT_TRUE(comment_names_version(kComment, "1.0.5"));
  EXPECT_TRUE(comment_names_version("version:1.0.5", "1.0.5"));
  EXPECT_FALSE(comment_names_version(kComment, "1.0.4"));
  EXPECT_FALSE(comment_names_version("timestamp:1 file:plumo-budget", "1.0.5"));
  EXPECT_FALSE(comment_names_version("version:1.0.50", "1.0.5"));
  EXPECT_FALSE(comment_names_version("oldversion:1.0.5", "1.0.5"));
  EXPECT_FALSE(comment_names_version("version:", ""));
}

}  // namespace
}  // namespace plumo::desktop
