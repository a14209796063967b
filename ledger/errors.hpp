#pragma once

// The one failure type of the linked-ledger code and its messages: what()
// is the exact text the interface shows.

#include <stdexcept>

namespace plumo::ledger {

class LedgerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace messages {
inline constexpr const char* access =
    "Could not access the linked CSV. Check the folder and its permissions.";
inline constexpr const char* not_csv = "Select a .csv file.";
inline constexpr const char* not_regular = "Select a regular CSV file up to 15 MB.";
inline constexpr const char* too_large = "The CSV exceeds 15 MB.";
inline constexpr const char* not_ledger = "Expected a full Plumo Budget CSV up to 15 MB.";
inline constexpr const char* locked =
    "Cannot lock this folder. Check write access or wait for the other editor.";
inline constexpr const char* changed = "The CSV changed. Check it again before saving.";
inline constexpr const char* name_taken = "Choose a new name or open the existing file.";
inline constexpr const char* name_too_long =
    "This file name is too long to link. Choose a name of at most 237 bytes.";
}  // namespace messages

}  // namespace plumo::ledger
