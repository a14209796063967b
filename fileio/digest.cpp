/*
 * Hashes bytes with SHA-256 through OpenSSL's EVP interface and spells the digest in hex, either
 * in one call or piece by piece through a context that the object owns. Both ways end in to_hex.
 */
#include "fileio/digest.hpp"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace plumo::fileio {

namespace {

std::string to_hex(const unsigned char* md, unsigned int len) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // High nibble first: the byte 0x4a gives '4', then 'a'.
    out.push_back(hex[md[i] >> 4]);
    out.push_back(hex[md[i] & 0x0f]);
  }
  return out;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md.data(), &len, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is unavailable");
  }
  return to_hex(md.data(), len);
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) {
    // A constructor that throws gets no destructor call, so the context is freed here; freeing
    // null does nothing.
    EVP_MD_CTX_free(ctx_);
    throw std::runtime_error("SHA-256 is unavailable");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::update(const void* data, std::size_t size) {
  if (EVP_DigestUpdate(ctx_, data, size) != 1) throw std::runtime_error("SHA-256 failed");
}

std::string Sha256::hex() {
  // Room for the largest EVP digest; SHA-256 sets len to 32, hence 64 hex digits.
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx_, md.data(), &len) != 1) throw std::runtime_error("SHA-256 failed");
  return to_hex(md.data(), len);
}

}  // namespace plumo::fileio
