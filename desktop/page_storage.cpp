/*
 * Keeps one text entry as a file in a private folder. Each keyed call passes through file_of(),
 * which turns the key into a path or throws, so the key check comes before any disk access. Reads
 * repair bad UTF-8, while writes refuse it. Failures of the file helpers' reads and replacements
 * surface as StorageError with a fixed message.
 */
#include "desktop/page_storage.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "fileio/atomic_replace.hpp"
#include "fileio/regular_file.hpp"

namespace plumo::desktop {
namespace {

constexpr const char* kReadFailed = "Could not read the saved budget from the application's folder.";
constexpr const char* kWriteFailed =
    "Could not save this change. Check available device storage and export your budget.";

}  // namespace

PageStorage::PageStorage(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path PageStorage::file_of(std::string_view key) const {
  if (!valid_key(key)) throw StorageError("This storage key is not allowed.");
  return folder_ / std::string(key);
}

std::optional<std::string> PageStorage::get(std::string_view key) const {
  const std::filesystem::path file = file_of(key);
  struct stat st;
  // lstat() looks at the entry itself, not at a link's target. ENOENT also covers a folder that
  // was never created, so a first run reads as having no entry.
  if (::lstat(file.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw StorageError(kReadFailed);
  }
  std::string text;
  try {
    text = fileio::read_regular(file.native(), kMaxStoredText);
  } catch (const fileio::ReadError&) {
    throw StorageError(kReadFailed);
  }
  // Bytes damaged on the device become U+FFFD, as text does wherever it enters
  // the ledger: the page then opens or offers what is left instead of having
  // no text at all, and the next save stores it well-formed.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    text = valid;
    g_free(valid);
  }
  return text;
}

void PageStorage::put(std::string_view key, std::string_view text) const {
  const std::filesystem::path file = file_of(key);
  // Checked before the folder is touched, so refused text leaves the stored copy as it was.
  // Exactly 67,108,864 bytes still passes.
  if (text.size() > kMaxStoredText ||
      !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    throw StorageError(kWriteFailed);
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) throw StorageError(kWriteFailed);
  ::chmod(folder_.c_str(), 0700);
  try {
    fileio::replace_file(file.native(), text);
  } catch (const fileio::ReplaceError&) {
    throw StorageError(kWriteFailed);
  }
}

void PageStorage::remove(std::string_view key) const {
  const std::filesystem::path file = file_of(key);
  // An entry that is already gone counts as removed, so calling this twice succeeds.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) throw StorageError(kWriteFailed);
  fileio::flush_folder(folder_.native());
}

void PageStorage::remove_leftovers() const {
  std::error_code ec;
  // With the error code passed in, a missing folder yields an empty range and the loop body never
  // runs.
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    // fileio::replace_file's temporary names: ".tmp" and six letters or digits.
    if (name.size() == 10 && name.rfind(".tmp", 0) == 0 && entry.is_regular_file(ec))
      std::filesystem::remove(entry.path(), ec);
  }
}

}  // namespace plumo::desktop
