/*
 * Reads and writes whole text files, remembers which paths were picked, and keeps listener ids per
 * event. PickedPaths only answers whether a path was granted; the read and write functions do not
 * consult it, so callers must ask first. File failures are turned into FileError with a message
 * for the user. PickedPaths and EventRegistry each guard their state with their own mutex.
 */
#include "desktop/files.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio/atomic_replace.hpp"
#include "fileio/digest.hpp"
#include "fileio/regular_file.hpp"

namespace plumo::desktop {
namespace {

constexpr const char* kReadFailed =
    "Could not read the file. Check that it exists and that you may open it.";
constexpr const char* kWriteFailed =
    "Could not save the file. Check the folder and its permissions.";
constexpr const char* kNotRegular = "Choose a regular file, not a folder, link or device.";
constexpr const char* kTooLarge = "The file is too large to open here.";
constexpr const char* kChanged = "The file changed since it was last saved here.";
constexpr std::size_t kMaxText = 64 * 1024 * 1024;

}  // namespace

// An empty key means "no usable path" and is neither stored nor allowed. weakly_canonical resolves
// links and ".." but accepts a missing last part, so a save target can be granted before it
// exists: /d/sub/../a.json and /d/a.json share one key.
std::string PickedPaths::key(const std::filesystem::path& path) {
  std::error_code ec;
  if (!path.is_absolute()) return {};
  auto canonical = std::filesystem::weakly_canonical(path, ec);
  return ec ? std::string() : canonical.string();
}

void PickedPaths::grant(const std::filesystem::path& path) {
  std::string k = key(path);
  if (k.empty()) return;
  std::lock_guard lock(mutex_);
  paths_.insert(k);
}

bool PickedPaths::allows(const std::filesystem::path& path) const {
  std::string k = key(path);
  if (k.empty()) return false;
  std::lock_guard lock(mutex_);
  return paths_.count(k) == 1;
}

std::string read_text_file(const std::filesystem::path& path) {
  std::string text;
  try {
    // A FIFO or device the user picked would block a worker for ever.
    text = fileio::read_regular(path.native(), kMaxText);
  } catch (const fileio::ReadError& e) {
    using Kind = fileio::ReadError::Kind;
    throw FileError(e.kind == Kind::not_regular ? kNotRegular
                    : e.kind == Kind::too_large ? kTooLarge
                                                : kReadFailed);
  }
  // With an explicit length, g_utf8_validate also refuses NUL bytes.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    throw FileError("The file is not UTF-8 text.");
  return text;
}

void write_text_file(const std::filesystem::path& path, const std::string& text,
                     const std::optional<std::string>& expected) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    throw FileError(kWriteFailed);
  fileio::ReplaceOptions options;
  // Checked after the new text is flushed and right before the rename, so a
  // save by another program in between is not overwritten.
  if (expected) {
    options.before_rename = [&] {
      std::string current;
      try {
        fileio::Descriptor fd = fileio::open_regular(path.native(), kMaxText);
        // One byte over the limit is requested so that a file that grew after opening is not
        // compared by its first 64 MiB alone.
        current = fileio::read_at_most(fd.get(), kMaxText + 1);
      } catch (const fileio::ReadError&) {
        throw FileError(kChanged);
      }
      // This FileError is not a ReplaceError, so it passes the catch below and the user sees the
      // "changed" message.
      if (fileio::sha256_hex(current) != *expected) throw FileError(kChanged);
    };
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw FileError(kWriteFailed);
    options.mode = st.st_mode & 07777;
  } else {
    // A new file gets the usual mode: 0666 with mask 022 gives 0644.
    options.mode = 0666 & ~fileio::creation_mask();
  }
  try {
    fileio::replace_file(path.native(), text, options);
  } catch (const fileio::ReplaceError&) {
    throw FileError(kWriteFailed);
  }
}

long EventRegistry::listen(const std::string& event) {
  std::lock_guard lock(mutex_);
  // Ids are unique across events, and clear() does not reset the counter, so a late unlisten from
  // an earlier page cannot remove a new page's listener.
  long id = next_++;
  listeners_[event].insert(id);
  return id;
}

void EventRegistry::unlisten(const std::string& event, long id) {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(event);
  if (it != listeners_.end()) it->second.erase(id);
}

bool EventRegistry::has_listeners(const std::string& event) const {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(event);
  // unlisten leaves an empty set behind, so finding the event is not enough.
  return it != listeners_.end() && !it->second.empty();
}

void EventRegistry::clear() {
  std::lock_guard lock(mutex_);
  listeners_.clear();
}

}  // namespace plumo::desktop
