#pragma once

#include <string>
#include <string_view>

namespace plumo::ledger {

// Lower-case hexadecimal SHA-256 of the bytes: the version of a linked file,
// the same value the interface computes for the CSV text.
std::string sha256_hex(std::string_view bytes);

}  // namespace plumo::ledger
