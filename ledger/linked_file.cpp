#include "ledger/linked_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "fileio/atomic_replace.hpp"
#include "fileio/descriptor.hpp"
#include "fileio/pending_files.hpp"
#include "fileio/regular_file.hpp"
#include "fileio/digest.hpp"
#include "fileio/utf8.hpp"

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

// The folder a path's last component sits in: the path cut after that
// component, so trailing slashes and "." components do not count ("" when
// there is none, or no folder before it).
std::string folder_of(std::string_view path) {
  std::size_t start = 0, length = 0;
  if (!last_component(path, &start, &length) || start == 0) return {};
  return fileio::folder_of(std::string(path.substr(0, start + length)));
}

using fileio::Descriptor;
using fileio::PendingFile;
using fileio::Sha256;

}  // namespace

namespace detail {
void set_test_hook(std::function<void(Stage)> hook) { test_hook() = std::move(hook); }
}  // namespace detail

std::string name(std::string_view path) {
  if (has_nul(path)) fail(messages::access);
  std::size_t start = 0, length = 0;
  if (!last_component(path, &start, &length)) fail(messages::access);
  std::string_view file = path.substr(start, length);
  if (!fileio::valid_utf8(file)) fail(messages::access);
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
Descriptor open_for_reading(std::string_view path) {
  if (has_nul(path)) fail(messages::access);
  try {
    Descriptor fd = fileio::open_regular(std::string(path), kSizeLimit,
                                         [] { reach(detail::Stage::read_looked); });
    reach(detail::Stage::read_opened);
    return fd;
  } catch (const fileio::ReadError& e) {
    fail(e.kind == fileio::ReadError::Kind::not_regular ? messages::not_regular : messages::access);
  }
}

// Never more than the limit plus one byte, however the file grows meanwhile.
constexpr std::size_t kReadBound = kSizeLimit + 1;

std::string read_at_most(int fd, std::size_t most) {
  try {
    return fileio::read_at_most(fd, most);
  } catch (const fileio::ReadError&) {
    fail(messages::access);
  }
}

ssize_t read_some(int fd, void* into, std::size_t size) {
  while (true) {
    ssize_t n = ::read(fd, into, size);
    if (n >= 0 || errno != EINTR) return n;
  }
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
    std::ptrdiff_t whole = fileio::utf8_whole_prefix(buffer.get(), held);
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
  if (!fileio::valid_utf8(text)) fail(messages::access);
  if (!fd.close()) fail(messages::access);
  if (filled > kSizeLimit) fail(messages::too_large);
  return text;
}

std::string digest(std::string_view text) { return fileio::sha256_hex(text); }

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

  // Held until the end, so that it is removed after the temporary file.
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

  Descriptor old_file;
  fileio::ReplaceOptions options;
  // Without an expected digest the file is new: never over an existing one.
  options.no_replace = !expected;
  options.before_rename = [&] {
    reach(detail::Stage::store_flushed);
    // Still the version the caller last saw? Exact comparison, case included.
    // (read_text's checks and messages, without holding the old text)
    if (expected && digest_of_file(path, &old_file) != *expected) fail(messages::changed);
    reach(detail::Stage::store_checked);
  };
  options.after_rename = [] { reach(detail::Stage::store_renamed); };
  try {
    fileio::replace_file(path, text, options);
  } catch (const fileio::ReplaceError& e) {
    fail(e.step == fileio::ReplaceError::Step::exists ? messages::name_taken : messages::access);
  }
  // The old file is freed with its last reference, which for a large file
  // takes a while; let that happen off the caller's path.
  if (old_file.get() >= 0) {
    const int old_fd = old_file.release();
    try {
      std::thread([old_fd] { ::close(old_fd); }).detach();
    } catch (...) {
      ::close(old_fd);
    }
  }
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
  if (has_nul(path) || !fileio::valid_utf8(path)) fail(messages::access);
  const std::string json = nlohmann::json(std::string(path)).dump();
  fileio::ReplaceOptions options;
  // Flushed too, so that a power loss cannot leave an empty link behind the
  // flushed rename.
  options.before_rename = [] { reach(detail::Stage::link_written); };
  try {
    fileio::replace_file(link.native(), json, options);
  } catch (const fileio::ReplaceError&) {
    fail(messages::access);
  }
}

void forget_link(const std::filesystem::path& config_dir) {
  const std::filesystem::path link = reference(config_dir);
  if (::unlink(link.c_str()) != 0 && errno != ENOENT) fail(messages::access);
  if (!fileio::flush_folder(link.parent_path().native())) fail(messages::access);
}

}  // namespace plumo::ledger
