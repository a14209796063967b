#include "desktop/files.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace plumo::desktop {
namespace {

constexpr const char* kReadFailed =
    "Could not read the file. Check that it exists and that you may open it.";
constexpr const char* kWriteFailed =
    "Could not save the file. Check the folder and its permissions.";
constexpr std::size_t kMaxText = 64 * 1024 * 1024;

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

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
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(kReadFailed);
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || text.size() + static_cast<std::size_t>(n) > kMaxText) {
      ::close(fd);
      throw FileError(n < 0 ? kReadFailed : "The file is too large to open here.");
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    throw FileError("The file is not UTF-8 text.");
  return text;
}

void write_text_file(const std::filesystem::path& path, const std::string& text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    throw FileError(kWriteFailed);
  std::filesystem::path folder = path.parent_path();
  mode_t mode;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw FileError(kWriteFailed);
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw FileError(kWriteFailed);
  bool ok = write_all(fd, text.data(), text.size()) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    throw FileError(kWriteFailed);
  }
  // Make the rename itself durable.
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

long EventRegistry::listen(const std::string& event) {
  std::lock_guard lock(mutex_);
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
  return it != listeners_.end() && !it->second.empty();
}

void EventRegistry::clear() {
  std::lock_guard lock(mutex_);
  listeners_.clear();
}

}  // namespace plumo::desktop
