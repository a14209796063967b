/*
 * Parses minisign public keys and checks signature files against them with libsodium. Keys and
 * signatures may arrive as plain text or wrapped in one more layer of base64, which is removed
 * before the lines are split. Verification goes from form to key id to the signature over the
 * data, then to the global signature over the trusted comment. The comment is returned only after
 * both signatures hold, and comment_names_version is meant to be run on that result.
 */
#include "desktop/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace plumo::desktop {
namespace {

// The views point into text, which must outlive them. A final newline adds no empty line, and CRLF
// endings lose their '\r'.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

bool init() {
  // sodium_init returns 1 when it has already run, so only negative values are failures. The
  // static makes it run once, even with several threads.
  static const bool ok = sodium_init() >= 0;
  return ok;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder may stop early and still report success, so end must be
  // compared with the end of the text. Decoded data is shorter than its base64, so the buffer of
  // text.size() bytes is large enough.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

std::optional<PublicKey> parse_public_key(std::string_view text) {
  std::string decoded;
  // A bare key line is 42 bytes, which is exactly 56 base64 characters. A longer text without a
  // newline must therefore be a whole key file in base64.
  if (text.find('\n') == std::string_view::npos && text.size() > 56) {
    auto file = decode_base64(text);
    if (!file) return std::nullopt;
    decoded = *file;
    text = decoded;
  }
  std::string_view key_line = text;
  auto all = lines(text);
  if (all.size() >= 2 && all[0].rfind("untrusted comment:", 0) == 0)
    key_line = all[1];
  else if (all.size() == 1)
    key_line = all[0];
  else
    return std::nullopt;
  auto raw = decode_base64(key_line);
  // The 42 bytes are the two letters "Ed", 8 bytes of key id and 32 bytes of key.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') return std::nullopt;
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

std::string verify_signature(const PublicKey& key, std::string_view signature,
                             std::string_view data) {
  if (!init()) throw SignatureError("the signature library did not start");
  std::string decoded;
  if (signature.rfind("untrusted comment:", 0) != 0) {
    std::string compact;
    for (char c : signature)
      if (c != '\n' && c != '\r' && c != ' ') compact += c;
    auto file = decode_base64(compact);
    if (!file) throw SignatureError("the signature is not a minisign signature");
    // decoded is declared outside this block because signature, and later the line views, point
    // into it.
    decoded = *file;
    signature = decoded;
  }
  auto all = lines(signature);
  if (all.size() < 4 || all[0].rfind("untrusted comment:", 0) != 0 ||
      all[2].rfind("trusted comment: ", 0) != 0)
    throw SignatureError("the signature is not a minisign signature");
  auto sig = decode_base64(all[1]);
  auto global = decode_base64(all[3]);
  // The 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
  if (!sig || sig->size() != 74 || !global || global->size() != crypto_sign_BYTES)
    throw SignatureError("the signature is not a minisign signature");
  if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0)
    throw SignatureError("the signature was made with another key");

  const auto* sig_bytes = reinterpret_cast<const unsigned char*>(sig->data() + 10);
  // "ED" signs a 64-byte BLAKE2b hash of the data, "Ed" the data itself.
  bool prehashed = sig->compare(0, 2, "ED") == 0;
  if (!prehashed && sig->compare(0, 2, "Ed") != 0)
    throw SignatureError("the signature uses an unknown algorithm");
  int result;
  if (prehashed) {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), nullptr, 0);
    result = crypto_sign_verify_detached(sig_bytes, hash, sizeof hash, key.key.data());
  } else {
    result =
        crypto_sign_verify_detached(sig_bytes, reinterpret_cast<const unsigned char*>(data.data()),
                                    data.size(), key.key.data());
  }
  if (result != 0) throw SignatureError("the signature does not match the file");

  // The global signature covers the signature and the trusted comment.
  std::string_view comment = all[2].substr(std::strlen("trusted comment: "));
  std::string signed_part(sig->data() + 10, 64);
  signed_part.append(comment);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(signed_part.data()),
                                  signed_part.size(), key.key.data()) != 0)
    throw SignatureError("the trusted comment does not verify");
  return std::string(comment);
}

bool comment_names_version(std::string_view comment, std::string_view version) {
  if (version.empty()) return false;
  std::size_t i = 0;
  while (i < comment.size()) {
    while (i < comment.size() && (comment[i] == ' ' || comment[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < comment.size() && comment[j] != ' ' && comment[j] != '\t') ++j;
    std::string_view field = comment.substr(i, j - i);
    // The whole field must match: "version:1.0.50" does not name 1.0.5, nor does
    // "oldversion:1.0.5".
    if (field.rfind("version:", 0) == 0 && field.substr(8) == version) return true;
    i = j;
  }
  return false;
}

}  // namespace plumo::desktop
