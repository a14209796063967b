#pragma once

// Every file operation on the linked CSV ledger: the name check, the bounded
// read, the replacement under the lock file with the digest re-check, and the
// remembered link "linked-ledger.json". All are blocking calls that either
// return or throw LedgerError with the user's message.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ledger/errors.hpp"

namespace plumo::ledger {

// 15 MB: the bound of a file that is read and of a text that is saved.
inline constexpr std::size_t kSizeLimit = 15 * 1024 * 1024;

inline constexpr const char* kLinkFileName = "linked-ledger.json";

// The longest file name that can be linked: its lock file's name,
// "." + name + ".plumobudget.lock", must stay within the 255-byte limit.
inline constexpr std::size_t kMaxLinkedName = 237;

// The file name of a linked path: absolute, its last component UTF-8 and
// ending in ".csv" in any letter case. Returned with its letters unchanged.
std::string name(std::string_view path);

// The whole file, at most kSizeLimit bytes of UTF-8 (a byte-order mark kept).
// Symbolic links, FIFOs, folders and a file swapped between the look and the
// open are refused.
std::string read_text(std::string_view path);

// The file's version: lower-case hex SHA-256 of the text's bytes.
std::string digest(std::string_view text);

// Whether the text looks like a whole ledger: begins with the header's first
// columns and holds the end row somewhere after a CR LF.
bool is_ledger_envelope(std::string_view text);

// Replaces the file whose digest must still be *expected, or, without an
// expected digest, creates it only if no file of that name exists. Under the
// lock file beside it; nothing of this write is left behind on any failure.
void store(std::string_view path, std::string_view text,
           const std::optional<std::string>& expected);

// Path of the remembered link file; creates the configuration folder.
std::filesystem::path reference(const std::filesystem::path& config_dir);

// The linked path the remembered link file holds.
std::string selected(const std::filesystem::path& config_dir);

// Replaces the remembered link with the path.
void remember_link(const std::filesystem::path& config_dir, std::string_view path);

// Removes the remembered link; a missing one counts as removed.
void forget_link(const std::filesystem::path& config_dir);

namespace detail {
// Points inside the operations where tests step in (to change a file under
// the writer, throw, or end the process). Never set outside tests.
enum class Stage {
  read_looked,    // read_text: after the status without following links
  read_opened,    // read_text: after the descriptor was checked
  store_locked,   // store: lock file created
  store_flushed,  // store: temporary file written and flushed
  store_checked,  // store: digest re-checked, before the rename
  store_renamed,  // store: the temporary file is in place
  link_written,   // remember_link: temporary file written
};
void set_test_hook(std::function<void(Stage)> hook);
}  // namespace detail

}  // namespace plumo::ledger
