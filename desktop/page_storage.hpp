// Storage the page keeps through the native side, for the one entry too large
// for the web view's local storage (about 5 million characters per origin): the
// working ledger at its full limit. One file in the application's data folder,
// named by that entry's fixed key and replaced whole on every write; the page
// names no other file here. The page reaches it synchronously, as
// it does local storage, with requests under its own origin's "/.storage/"
// path (desktop/webview.cpp).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plumo::desktop {

struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kStoragePath = "/.storage/";
// The page's key of the working ledger, which is also its file's name.
inline constexpr std::string_view kLedgerKey = "plumobudget.ledger.v1";
// Far above a ledger at its record limits.
inline constexpr std::size_t kMaxStoredText = 64 * 1024 * 1024;

class PageStorage {
 public:
  explicit PageStorage(std::filesystem::path folder);
  // Only the working ledger's key.
  static bool valid_key(std::string_view key) { return key == kLedgerKey; }
  // The stored text, or nullopt when there is none.
  std::optional<std::string> get(std::string_view key) const;
  // Replaces the entry whole; UTF-8 text of at most kMaxStoredText bytes.
  void put(std::string_view key, std::string_view text) const;
  void remove(std::string_view key) const;
  // Removes the temporary files of writes that a crash or power loss cut
  // short (a termination signal removes its own). Only at start, before any
  // write: the folder is this program's alone.
  void remove_leftovers() const;

 private:
  std::filesystem::path file_of(std::string_view key) const;
  std::filesystem::path folder_;
};

}  // namespace plumo::desktop
