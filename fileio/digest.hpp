#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX

namespace plumo::fileio {

// Lower-case hexadecimal SHA-256 of the bytes: the version of a file (the
// linked ledger, the backup file), the same value the interface computes for
// its text.
std::string sha256_hex(std::string_view bytes);

// The same digest over bytes that arrive in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(const void* data, std::size_t size);
  std::string hex();  // ends the digest

 private:
  ::evp_md_ctx_st* ctx_;
};

}  // namespace plumo::fileio
