#include "ledger/linked_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <system_error>
#include <thread>

#include "ledger/digest.hpp"
#include "ledger/pending_files.hpp"

namespace plumo::ledger {
namespace {

std::function<void(detail::Stage)>& test_hook() {
  static std::function<void(detail::Stage)> hook;
  return hook;
}

void reach(detail::Stage stage) {
  if (auto& hook = test_hook()) hook(stage);
}

[[noreturn]] void fail(const char* message) { throw LedgerError(message); }

bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
// Returns how many leading bytes are whole valid characters; what follows is
// at most the start of one character cut off by the end. -1 when invalid.
std::ptrdiff_t utf8_whole_prefix(const unsigned char* begin, std::size_t size) {
  const unsigned char* p = begin;
  const unsigned char* end = begin + size;
  while (p < end) {
    // Eight ASCII bytes at a time: ledgers are mostly ASCII.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ULL) break;
      p += 8;
    }
    if (p >= end) break;
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra;
    std::uint32_t min;
    std::uint32_t cp;
    if (c >= 0xc2 && c <= 0xdf) {
      extra = 1, min = 0x80, cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      extra = 2, min = 0x800, cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      extra = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return -1;
    }
    if (end - p <= extra) {
      for (const unsigned char* q = p + 1; q < end; ++q) {
        if ((*q & 0xc0) != 0x80) return -1;
      }
      break;
    }
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xc0) != 0x80) return -1;
      cp = (cp << 6) | (p[i] & 0x3f);
    }
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return -1;
    p += extra + 1;
  }
  return p - begin;
}

bool valid_utf8(std::string_view s) {
  return utf8_whole_prefix(reinterpret_cast<const unsigned char*>(s.data()), s.size()) ==
         static_cast<std::ptrdiff_t>(s.size());
}

// The last component of a path, the way a path library names it: trailing
// slashes and "." components do not count; the root, "." alone and ".."
// have none. Returns the component's offset and length.
bool last_component(std::string_view path, std::size_t* start, std::size_t* length) {
  std::size_t end = path.size();
  while (true) {
    while (end > 0 && path[end - 1] == '/') --end;
    if (end == 0) return false;
    std::size_t slash = path.rfind('/', end - 1);
    std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    std::string_view component = path.substr(begin, end - begin);
    if (component == ".") {
      if (begin == 0) return false;
      end = begin;
      continue;
    }
    if (component == "..") return false;
    *start = begin;
    *length = end - begin;
    return true;
  }
}

// The folder a path's last component sits in.
std::string folder_of(std::string_view path) {
  std::size_t start = 0, length = 0;
  if (!last_component(path, &start, &length)) return {};
  std::size_t end = start;
  while (end > 1 && path[end - 1] == '/') --end;
  return std::string(path.substr(0, end));
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded.
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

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

// A rename is durable only once its folder is flushed as well.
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

// Creates ".tmp" + six random letters or digits in the folder, owner-only.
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

}  // namespace

namespace detail {
void set_test_hook(std::function<void(Stage)> hook) { test_hook() = std::move(hook); }
}  // namespace detail

std::string name(std::string_view path) {
  if (has_nul(path)) fail(messages::access);
  std::size_t start = 0, length = 0;
  if (!last_component(path, &start, &length)) fail(messages::access);
  std::string_view file = path.substr(start, length);
  if (!valid_utf8(file)) fail(messages::access);
  if (path.empty() || path.front() != '/') fail(messages::not_csv);
  if (file.size() < 4) fail(messages::not_csv);
  std::string_view tail = file.substr(file.size() - 4);
  for (std::size_t i = 0; i < 4; ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ".csv"[i]) fail(messages::not_csv);
  }
  return std::string(file);
}

namespace {

// Opens a linked file for reading: a regular file within the limit, not
// reached through a symbolic link, and the very file whose status was taken.
Descriptor open_for_reading(std::string_view path_view) {
  if (has_nul(path_view)) fail(messages::access);
  const std::string path(path_view);
  struct stat looked;
  if (::lstat(path.c_str(), &looked) != 0) fail(messages::access);
  if (!S_ISREG(looked.st_mode) || looked.st_size > static_cast<off_t>(kSizeLimit)) {
    fail(messages::not_regular);
  }
  reach(detail::Stage::read_looked);
  // No following a link that appeared since, and no waiting on a FIFO.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) fail(errno == ELOOP ? messages::not_regular : messages::access);
  struct stat opened;
  if (::fstat(fd.get(), &opened) != 0) fail(messages::access);
  if (!S_ISREG(opened.st_mode) || opened.st_dev != looked.st_dev ||
      opened.st_ino != looked.st_ino || opened.st_size > static_cast<off_t>(kSizeLimit)) {
    fail(messages::not_regular);
  }
  reach(detail::Stage::read_opened);
  return fd;
}

// Never more than the limit plus one byte, however the file grows meanwhile.
constexpr std::size_t kReadBound = kSizeLimit + 1;

ssize_t read_some(int fd, void* into, std::size_t size) {
  while (true) {
    ssize_t n = ::read(fd, into, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Reads to the end of the file but never more than `most` bytes, starting
// from the size the file has now plus one byte, to notice growth.
std::string read_at_most(int fd, std::size_t most) {
  struct stat st;
  if (::fstat(fd, &st) != 0) fail(messages::access);
  std::string bytes(std::min(static_cast<std::size_t>(st.st_size) + 1, most), '\0');
  std::size_t filled = 0;
  while (true) {
    if (filled == bytes.size()) {
      if (bytes.size() == most) break;
      bytes.resize(std::min(bytes.size() * 2, most));
    }
    ssize_t n = read_some(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0) fail(messages::access);
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

// read_text's checks and outcome without keeping the text: its digest. The
// file stays open in *kept.
std::string digest_of_file(std::string_view path, Descriptor* kept) {
  Descriptor& fd = *kept;
  fd = open_for_reading(path);
  // A piece that stays in the cache while it is checked and hashed.
  constexpr std::size_t kPiece = 256 * 1024;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kPiece + 4]);
  Sha256 sha;
  std::size_t total = 0;
  std::size_t carried = 0;  // the start of a character cut by the last piece
  while (total < kReadBound) {
    std::size_t want = std::min(kPiece, kReadBound - total);
    ssize_t n = read_some(fd.get(), buffer.get() + carried, want);
    if (n < 0) fail(messages::access);
    if (n == 0) break;
    sha.update(buffer.get() + carried, static_cast<std::size_t>(n));
    total += static_cast<std::size_t>(n);
    std::size_t held = carried + static_cast<std::size_t>(n);
    std::ptrdiff_t whole = utf8_whole_prefix(buffer.get(), held);
    if (whole < 0) fail(messages::access);
    carried = held - static_cast<std::size_t>(whole);
    std::memmove(buffer.get(), buffer.get() + whole, carried);
  }
  if (carried > 0) fail(messages::access);
  if (total > kSizeLimit) fail(messages::too_large);
  return sha.hex();
}

}  // namespace

std::string read_text(std::string_view path) {
  Descriptor fd = open_for_reading(path);
  std::string text = read_at_most(fd.get(), kReadBound);
  const std::size_t filled = text.size();
  if (!valid_utf8(text)) fail(messages::access);
  if (!fd.close()) fail(messages::access);
  if (filled > kSizeLimit) fail(messages::too_large);
  return text;
}

std::string digest(std::string_view text) { return sha256_hex(text); }

bool is_ledger_envelope(std::string_view text) {
  static constexpr std::string_view header = "record,id,date,type,amount,";
  static constexpr std::string_view end_row = "\r\nend,plumobudget.v1,";
  if (text.size() < header.size() || text.size() > kSizeLimit) return false;
  if (text.substr(0, header.size()) != header) return false;
  // From the back: the end row is normally the last line.
  return text.rfind(end_row) != std::string_view::npos;
}

void store(std::string_view path_view, std::string_view text,
           const std::optional<std::string>& expected) {
  const std::string file_name = name(path_view);
  if (!is_ledger_envelope(text)) fail(messages::not_ledger);
  const std::string path(path_view);
  const std::string folder = folder_of(path);
  if (folder.empty()) fail(messages::access);

  // Declared first so that it is removed last, after the temporary file.
  PendingFile lock;
  {
    std::string lock_path = folder;
    if (lock_path.back() != '/') lock_path.push_back('/');
    lock_path += "." + file_name + ".plumobudget.lock";
    int error = 0;
    int fd = lock.create(lock_path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666,
                         PendingFile::Kind::lock, &error);
    if (fd < 0) fail(messages::locked);
    ::close(fd);
  }
  reach(detail::Stage::store_locked);

  PendingFile temporary;
  std::string temporary_path;
  Descriptor fd(create_temporary(folder, temporary, temporary_path));
  if (fd.get() < 0) fail(messages::access);
  if (!write_all(fd.get(), text) || ::fsync(fd.get()) != 0 || !fd.close()) fail(messages::access);
  reach(detail::Stage::store_flushed);

  if (expected) {
    // Still the version the caller last saw? Exact comparison, case included.
    // (read_text's checks and messages, without holding the old text)
    Descriptor old_file;
    if (digest_of_file(path, &old_file) != *expected) fail(messages::changed);
    reach(detail::Stage::store_checked);
    if (::rename(temporary_path.c_str(), path.c_str()) != 0) fail(messages::access);
    temporary.keep();
    // The old file is freed with its last reference, which for a large file
    // takes a while; let that happen off the caller's path.
    const int old_fd = old_file.release();
    try {
      std::thread([old_fd] { ::close(old_fd); }).detach();
    } catch (...) {
      ::close(old_fd);
    }
  } else {
    reach(detail::Stage::store_checked);
    // Never over an existing file: an exclusive rename, or a hard link where
    // the file system has no such rename.
    if (::renameat2(AT_FDCWD, temporary_path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) ==
        0) {
      temporary.keep();
    } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
      if (::link(temporary_path.c_str(), path.c_str()) != 0) fail(messages::name_taken);
      temporary.remove();
    } else {
      fail(messages::name_taken);
    }
  }
  reach(detail::Stage::store_renamed);
  if (!flush_folder(folder)) fail(messages::access);
}

std::filesystem::path reference(const std::filesystem::path& config_dir) {
  const std::string& folder = config_dir.native();
  if (folder.empty() || has_nul(folder)) fail(messages::access);
  std::error_code ec;
  std::filesystem::create_directories(config_dir, ec);
  if (ec || !std::filesystem::is_directory(config_dir, ec) || ec) fail(messages::access);
  return config_dir / kLinkFileName;
}

std::string selected(const std::filesystem::path& config_dir) {
  const std::filesystem::path link = reference(config_dir);
  Descriptor fd(::open(link.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) fail(messages::access);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) fail(messages::access);
  // A path is short; anything near this bound is no remembered link.
  constexpr std::size_t bound = 1 << 20;
  std::string content = read_at_most(fd.get(), bound + 1);
  if (content.size() > bound) fail(messages::access);
  // The JSON reader would skip a byte-order mark; only white space may
  // surround the string.
  if (content.rfind("\xef\xbb\xbf", 0) == 0) fail(messages::access);
  std::string path;
  try {
    auto value = nlohmann::json::parse(content);
    if (!value.is_string()) fail(messages::access);
    path = value.get<std::string>();
  } catch (const nlohmann::json::exception&) {
    fail(messages::access);
  }
  name(path);
  return path;
}

void remember_link(const std::filesystem::path& config_dir, std::string_view path) {
  const std::filesystem::path link = reference(config_dir);
  if (has_nul(path) || !valid_utf8(path)) fail(messages::access);
  const std::string json = nlohmann::json(std::string(path)).dump();
  const std::string folder = link.parent_path().native();
  PendingFile temporary;
  std::string temporary_path;
  Descriptor fd(create_temporary(folder, temporary, temporary_path));
  if (fd.get() < 0) fail(messages::access);
  // Flushed too, so that a power loss cannot leave an empty link behind the
  // flushed rename.
  if (!write_all(fd.get(), json) || ::fsync(fd.get()) != 0 || !fd.close()) fail(messages::access);
  reach(detail::Stage::link_written);
  if (::rename(temporary_path.c_str(), link.c_str()) != 0) fail(messages::access);
  temporary.keep();
  if (!flush_folder(folder)) fail(messages::access);
}

void forget_link(const std::filesystem::path& config_dir) {
  const std::filesystem::path link = reference(config_dir);
  if (::unlink(link.c_str()) != 0 && errno != ENOENT) fail(messages::access);
  if (!flush_folder(link.parent_path().native())) fail(messages::access);
}

}  // namespace plumo::ledger
