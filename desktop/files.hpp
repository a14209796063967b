// Text files the page may read and write: only paths the user picked in an open
// or save dialog since the program started.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace plumo::desktop {

struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class PickedPaths {
 public:
  void grant(const std::filesystem::path& path);
  bool allows(const std::filesystem::path& path) const;

 private:
  static std::string key(const std::filesystem::path& path);
  mutable std::mutex mutex_;
  std::set<std::string> paths_;
};

// Whole file as UTF-8 text, at most 64 MiB of a regular file reached without
// a symbolic link (a FIFO never blocks); FileError with the user's message
// otherwise.
std::string read_text_file(const std::filesystem::path& path);
// Replaces the file whole (fileio::replace_file), keeping an existing file's
// permission bits. With `expected` (lower-case hex SHA-256), only while the
// file still holds that content, checked right before the rename; otherwise
// FileError and the file is left as it is.
void write_text_file(const std::filesystem::path& path, const std::string& text,
                     const std::optional<std::string>& expected = std::nullopt);

// Listener ids of the page's event subscriptions.
class EventRegistry {
 public:
  long listen(const std::string& event);
  void unlisten(const std::string& event, long id);
  bool has_listeners(const std::string& event) const;
  void clear();  // a new page has none

 private:
  mutable std::mutex mutex_;
  long next_ = 1;
  std::map<std::string, std::set<long>> listeners_;
};

}  // namespace plumo::desktop
