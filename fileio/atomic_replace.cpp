#include "fileio/atomic_replace.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "fileio/descriptor.hpp"
#include "fileio/pending_files.hpp"

namespace plumo::fileio {
namespace {

void random_letters(char* out, std::size_t count) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 16> bytes{};
  if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    thread_local std::mt19937_64 fallback{std::random_device{}()};
    for (auto& b : bytes) b = static_cast<unsigned char>(fallback());
  }
  // 248 is the largest multiple of 62 below 256: keeps the letters uniform.
  std::size_t used = 0;
  for (unsigned char b : bytes) {
    if (used == count) break;
    if (b >= 248) continue;
    out[used++] = alphabet[b % 62];
  }
  while (used < count) out[used++] = alphabet[0];
}

// Creates ".tmp" + six random letters or digits in the folder, exclusively
// and owner-only, registered as pending so that a termination removes it.
int create_temporary(const std::string& folder, PendingFile& file, std::string& path) {
  path = folder;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += ".tmpXXXXXX";
  char* letters = path.data() + path.size() - 6;
  for (int attempt = 0; attempt < 100; ++attempt) {
    random_letters(letters, 6);
    int error = 0;
    int fd = file.create(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600, PendingFile::Kind::temporary,
                         &error);
    if (fd >= 0) return fd;
    if (error != EEXIST) return -1;
  }
  return -1;
}

// Writes in pieces and starts each piece's write-back at once, so that the
// device is busy while the rest is still copied and the final flush waits
// less.
bool write_all(int fd, std::string_view bytes) {
  constexpr std::size_t kPiece = 2 * 1024 * 1024;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  off_t offset = 0;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left < kPiece ? left : kPiece);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Only a hint; the fsync that follows is what counts.
    ::sync_file_range(fd, offset, n, SYNC_FILE_RANGE_WRITE);
    p += n;
    offset += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

mode_t creation_mask() {
  Descriptor fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
  if (fd.get() >= 0) {
    char buffer[4096];
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer - 1);
    if (n > 0) {
      buffer[n] = '\0';
      if (const char* line = std::strstr(buffer, "\nUmask:")) {
        char* end = nullptr;
        unsigned long mask = std::strtoul(line + 7, &end, 8);
        if (end != line + 7 && mask <= 0777) return static_cast<mode_t>(mask);
      }
    }
  }
  return 077;
}

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  std::size_t end = slash;
  while (end > 0 && path[end - 1] == '/') --end;
  return end == 0 ? "/" : path.substr(0, end);
}

bool flush_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder we may write in but not list cannot be opened to flush; the
  // rename has already happened, so that must not turn into a failure.
  if (fd < 0) return errno == EACCES || errno == EPERM;
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems cannot flush a folder; their renames are as durable as
  // they get.
  return rc == 0 || err == EINVAL || err == ENOTSUP;
}

void replace_file(const std::string& path, std::string_view bytes, const ReplaceOptions& options) {
  using Step = ReplaceError::Step;
  const std::string folder = folder_of(path);
  PendingFile temporary;
  std::string temporary_path;
  Descriptor fd(create_temporary(folder, temporary, temporary_path));
  if (fd.get() < 0) throw ReplaceError(Step::create);
  // A file-size limit makes write fail with EFBIG here, since SIGXFSZ is
  // ignored (pending_files::install_handlers). The mode is set whatever the
  // file-creation mask took from the temporary file's; a file system without
  // permission bits (FAT) may refuse that, which only matters for another mode.
  const bool mode_set = ::fchmod(fd.get(), options.mode) == 0 || options.mode == 0600;
  if (!write_all(fd.get(), bytes) || !mode_set ||
      ::fsync(fd.get()) != 0 || !fd.close())
    throw ReplaceError(Step::write);
  if (options.before_rename) options.before_rename();
  if (!options.no_replace) {
    if (::rename(temporary_path.c_str(), path.c_str()) != 0) throw ReplaceError(Step::rename);
    temporary.keep();
  } else if (::renameat2(AT_FDCWD, temporary_path.c_str(), AT_FDCWD, path.c_str(),
                         RENAME_NOREPLACE) == 0) {
    temporary.keep();
  } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
    // No exclusive rename on this file system: a hard link is exclusive too.
    if (::link(temporary_path.c_str(), path.c_str()) != 0) throw ReplaceError(Step::exists);
    temporary.remove();
  } else {
    throw ReplaceError(errno == EEXIST ? Step::exists : Step::rename);
  }
  if (options.after_rename) options.after_rename();
  if (!flush_folder(folder)) throw ReplaceError(Step::flush_folder);
}

}  // namespace plumo::fileio
