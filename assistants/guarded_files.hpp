#pragma once

// Every read and write of a file the assistant connection touches: the
// clients' configuration files, which their own settings windows may rewrite
// at any moment, and the files of the connector folders. Nothing is done
// through a symbolic link at or below the home folder or through a folder that
// is not a plain directory; reads are bounded; a file is never changed in
// place, and never overwritten when its content changed since the caller read
// it. Failures are SETTINGS_UNREADABLE, CONNECTOR_NOT_SAVED or
// SETTINGS_CHANGED, without detail.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plumo::assistants {

// The largest file that contents() reads.
inline constexpr std::size_t kReadLimit = 8 * 1024 * 1024;

class GuardedFiles {
 public:
  // Links above `home` that root owns are allowed (/home -> /var/home on
  // image-based systems); every other link is refused.
  explicit GuardedFiles(std::filesystem::path home);

  // The absolute folder and every folder above it are plain directories or
  // missing.
  void safe_folder(const std::filesystem::path& folder) const;
  // The file's bytes; nullopt when there is no file.
  std::optional<std::string> contents(const std::filesystem::path& file) const;
  // Replaces the file by `content` (mode 600, missing folders created 700) if
  // it still holds `expected`, or still does not exist when nullopt.
  void replace(const std::filesystem::path& file, const std::optional<std::string>& expected,
               std::string_view content) const;
  // Makes the file hold `content`, writing only when it differs.
  void store(const std::filesystem::path& file, std::string_view content) const;
  // Removes the file (a link itself) if it is there.
  void discard(const std::filesystem::path& file) const;

 private:
  std::filesystem::path home_;
};

namespace detail {
// Tests step in here: in replace(), once the temporary file is flushed and
// before the file is read again. Never set outside tests.
void set_replace_hook(std::function<void()> hook);
}  // namespace detail

}  // namespace plumo::assistants
