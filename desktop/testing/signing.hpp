// Test helpers: throwaway minisign keys and signatures, made at test time.
#pragma once

#include <string>

namespace plumo::desktop::testing {

struct KeyPair {
  std::string public_base64;  // base64 of the public key file, as configured
  std::string public_file;    // the key file text
  unsigned char secret[64];
  unsigned char key_id[8];
};

KeyPair make_keys();
// The signature file text; `prehashed` selects minisign's default "ED" form.
std::string sign(const KeyPair& keys, const std::string& data, const std::string& trusted_comment,
                 bool prehashed = true);
std::string base64(const std::string& bytes);

}  // namespace plumo::desktop::testing
