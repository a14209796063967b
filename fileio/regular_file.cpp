#include "fileio/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace plumo::fileio {
namespace {

[[noreturn]] void fail(ReadError::Kind kind) { throw ReadError(kind); }

ssize_t read_some(int fd, void* into, std::size_t size) {
  while (true) {
    ssize_t n = ::read(fd, into, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

Descriptor open_regular(const std::string& path, std::size_t limit,
                        const std::function<void()>& between) {
  using Kind = ReadError::Kind;
  if (path.find('\0') != std::string::npos) fail(Kind::access);
  struct stat looked;
  if (::lstat(path.c_str(), &looked) != 0) fail(Kind::access);
  if (!S_ISREG(looked.st_mode) || static_cast<std::uintmax_t>(looked.st_size) > limit)
    fail(Kind::not_regular);
  if (between) between();
  // No following a link that appeared since, and no waiting on a FIFO that
  // took the file's place.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) fail(errno == ELOOP ? Kind::not_regular : Kind::access);
  struct stat opened;
  if (::fstat(fd.get(), &opened) != 0) fail(Kind::access);
  if (!S_ISREG(opened.st_mode) || opened.st_dev != looked.st_dev ||
      opened.st_ino != looked.st_ino || static_cast<std::uintmax_t>(opened.st_size) > limit)
    fail(Kind::not_regular);
  return fd;
}

std::string read_at_most(int fd, std::size_t most) {
  struct stat st;
  if (::fstat(fd, &st) != 0) fail(ReadError::Kind::access);
  // From the size the file has now plus one byte, to notice growth.
  std::string bytes(std::min(static_cast<std::size_t>(st.st_size) + 1, most), '\0');
  std::size_t filled = 0;
  while (true) {
    if (filled == bytes.size()) {
      if (bytes.size() == most) break;
      bytes.resize(std::min(bytes.size() * 2, most));
    }
    ssize_t n = read_some(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0) fail(ReadError::Kind::access);
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

std::string read_regular(const std::string& path, std::size_t limit) {
  // Any size passes the open: a file too large is told apart from one that is
  // no regular file.
  Descriptor fd = open_regular(path, SIZE_MAX);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail(ReadError::Kind::access);
  if (static_cast<std::uintmax_t>(st.st_size) > limit) fail(ReadError::Kind::too_large);
  std::string text = read_at_most(fd.get(), limit + 1);
  if (text.size() > limit) fail(ReadError::Kind::too_large);
  return text;
}

}  // namespace plumo::fileio
