#include "assistants/guarded_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "assistants/messages.hpp"
#include "fileio/atomic_replace.hpp"
#include "fileio/descriptor.hpp"
#include "fileio/regular_file.hpp"

namespace plumo::assistants {
namespace {

std::function<void()>& replace_hook() {
  static std::function<void()> hook;
  return hook;
}

bool has_dot_parts(const std::filesystem::path& path) {
  for (const auto& part : path)
    if (part == "." || part == "..") return true;
  return false;
}

// Whether `folder` is a folder strictly above `home`, part by part.
bool above(const std::filesystem::path& folder, const std::filesystem::path& home) {
  auto f = folder.begin(), h = home.begin();
  for (; f != folder.end(); ++f, ++h) {
    if (h == home.end() || *f != *h) return false;
  }
  for (; h != home.end(); ++h)
    if (!h->empty()) return true;
  return false;
}

// The folder a file sits in; empty when the path names no file.
std::filesystem::path parent_of(const std::filesystem::path& file) {
  if (!file.has_filename() || !file.has_parent_path()) return {};
  return file.parent_path();
}

// Each missing folder from the top down, owner-only whatever the file-creation
// mask says.
void create_folders(const std::filesystem::path& folder) {
  std::filesystem::path at;
  for (const auto& part : folder) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) == 0) {
      if (::chmod(at.c_str(), 0700) != 0) fail(messages::connector_not_saved);
    } else if (errno != EEXIST) {
      fail(messages::connector_not_saved);
    }
  }
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    fail(messages::connector_not_saved);
}

}  // namespace

namespace detail {
void set_replace_hook(std::function<void()> hook) { replace_hook() = std::move(hook); }
}  // namespace detail

GuardedFiles::GuardedFiles(std::filesystem::path home) : home_(home.lexically_normal()) {}

void GuardedFiles::safe_folder(const std::filesystem::path& folder) const {
  if (!folder.is_absolute() || has_dot_parts(folder)) fail(messages::settings_unreadable);
  std::filesystem::path at = folder;
  while (true) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) fail(messages::settings_unreadable);
    } else if (S_ISLNK(st.st_mode)) {
      if (!(st.st_uid == 0 && above(at, home_))) fail(messages::settings_unreadable);
    } else if (!S_ISDIR(st.st_mode)) {
      fail(messages::settings_unreadable);
    }
    if (at == at.root_path()) break;
    std::filesystem::path up = at.parent_path();
    if (up == at) break;
    at = up;
  }
}

std::optional<std::string> GuardedFiles::contents(const std::filesystem::path& file) const {
  const std::filesystem::path folder = parent_of(file);
  if (folder.empty()) fail(messages::settings_unreadable);
  safe_folder(folder);
  struct stat looked;
  if (::lstat(file.c_str(), &looked) != 0) {
    if (errno == ENOENT) return std::nullopt;
    fail(messages::settings_unreadable);
  }
  if (!S_ISREG(looked.st_mode) || looked.st_size > static_cast<off_t>(kReadLimit))
    fail(messages::settings_unreadable);
  std::string bytes;
  try {
    // Not through a link that appeared since, and the very file looked at.
    fileio::Descriptor fd = fileio::open_regular(file.native(), kReadLimit);
    // One byte more than the limit at most, however the file grows meanwhile.
    bytes = fileio::read_at_most(fd.get(), kReadLimit + 1);
    if (!fd.close()) fail(messages::settings_unreadable);
  } catch (const fileio::ReadError&) {
    fail(messages::settings_unreadable);
  }
  if (bytes.size() != static_cast<std::size_t>(looked.st_size)) fail(messages::settings_changed);
  return bytes;
}

void GuardedFiles::replace(const std::filesystem::path& file,
                           const std::optional<std::string>& expected,
                           std::string_view content) const {
  const std::filesystem::path folder = parent_of(file);
  if (folder.empty()) fail(messages::connector_not_saved);
  safe_folder(folder);
  create_folders(folder);
  fileio::ReplaceOptions options;
  options.mode = 0600;
  options.no_replace = !expected;
  options.before_rename = [&] {
    if (auto& hook = replace_hook()) hook();
    // Replaced only if it still holds what the caller read.
    if (contents(file) != expected) fail(messages::settings_changed);
  };
  try {
    fileio::replace_file(file.native(), content, options);
  } catch (const fileio::ReplaceError& e) {
    using Step = fileio::ReplaceError::Step;
    if (e.step == Step::exists) fail(messages::settings_changed);
    // The new file is in place; only the folder could not be flushed.
    if (e.step == Step::flush_folder) return;
    fail(messages::connector_not_saved);
  }
}

void GuardedFiles::store(const std::filesystem::path& file, std::string_view content) const {
  auto current = contents(file);
  if (current && *current == content) return;
  replace(file, current, content);
}

void GuardedFiles::discard(const std::filesystem::path& file) const {
  const std::filesystem::path folder = parent_of(file);
  if (folder.empty()) fail(messages::connector_not_saved);
  safe_folder(folder);
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) fail(messages::connector_not_saved);
}

}  // namespace plumo::assistants
