// Verification of minisign signatures (Ed25519) with libsodium.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plumo::desktop {

struct SignatureError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Accepts the key file text, its base64 (the configured form), or its key line.
std::optional<PublicKey> parse_public_key(std::string_view text);

// Verifies a signature file (its text or the base64 of it) over `data`; returns
// the trusted comment. Throws SignatureError when anything does not verify.
std::string verify_signature(const PublicKey& key, std::string_view signature,
                             std::string_view data);

// True when the trusted comment names `version` as a "version:<v>" field.
bool comment_names_version(std::string_view trusted_comment, std::string_view version);

// Standard base64 without line breaks; nullopt when not valid.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace plumo::desktop
