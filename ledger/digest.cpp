/*
 * Hashes a byte string with OpenSSL's one-shot SHA-256 and spells the digest as lower-case hex.
 */
#include "ledger/digest.hpp"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace plumo::ledger {

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md.data(), &len, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is unavailable");
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // High nibble first, the usual hex order: a byte 0xa7 gives 'a', then '7'.
    out.push_back(hex[md[i] >> 4]);
    out.push_back(hex[md[i] & 0x0f]);
  }
  return out;
}

}  // namespace plumo::ledger
