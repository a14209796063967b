/*
 * Builds minisign key files and signature files with libsodium. make_keys() must come first: it
 * initialises the library and fills the KeyPair that sign() reads its secret and key id from.
 */
#include "desktop/testing/signing.hpp"

#include <sodium.h>

#include <cstdio>
#include <cstring>

namespace plumo::desktop::testing {

std::string base64(const std::string& bytes) {
  // The computed length includes a terminating NUL: three bytes need 5, and the resize below
  // brings that to 4 characters.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

KeyPair make_keys() {
  if (sodium_init() < 0) abort();
  KeyPair k;
  unsigned char pk[32];
  crypto_sign_keypair(pk, k.secret);
  randombytes_buf(k.key_id, sizeof k.key_id);
  std::string raw = "Ed";
  raw.append(reinterpret_cast<char*>(k.key_id), 8);
  raw.append(reinterpret_cast<char*>(pk), 32);
  char id[17];
  unsigned long long v = 0;
  // The id is printed as a little-endian number, so byte 7 leads. Bytes 01 00 00 00 00 00 00 00
  // give "0000000000000001".
  for (int i = 7; i >= 0; --i) v = (v << 8) | k.key_id[i];
  std::snprintf(id, sizeof id, "%016llX", v);
  k.public_file =
      std::string("untrusted comment: minisign public key: ") + id + "\n" + base64(raw) + "\n";
  k.public_base64 = base64(k.public_file);
  return k;
}

std::string sign(const KeyPair& keys, const std::string& data, const std::string& trusted_comment,
                 bool prehashed) {
  unsigned char sig[64];
  // The prehashed form signs a 64-byte BLAKE2b hash of the data, the other form the data itself.
  // The two-letter tag below tells a verifier which one applies.
  if (prehashed) {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), nullptr, 0);
    crypto_sign_detached(sig, nullptr, hash, sizeof hash, keys.secret);
  } else {
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()),
                         data.size(), keys.secret);
  }
  std::string line = prehashed ? "ED" : "Ed";
  line.append(reinterpret_cast<const char*>(keys.key_id), 8);
  line.append(reinterpret_cast<char*>(sig), 64);
  // The second signature covers the first one followed by the trusted comment, so neither can be
  // swapped without breaking it.
  std::string global_input(reinterpret_cast<char*>(sig), 64);
  global_input += trusted_comment;
  unsigned char global[64];
  crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_input.data()),
                       global_input.size(), keys.secret);
  return "untrusted comment: signature from minisign secret key\n" + base64(line) +
         "\ntrusted comment: " + trusted_comment + "\n" +
         base64(std::string(reinterpret_cast<char*>(global), 64)) + "\n";
}

}  // namespace plumo::desktop::testing
