// Replacing a file whole: a temporary file in the same folder, written and
// flushed, renamed over the target, then the folder flushed so the rename
// itself survives a power loss. Readers see the old file or the new one,
// never a part; a write cut short anywhere leaves no temporary file behind.
#pragma once

#include <sys/types.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plumo::fileio {

// Which step failed; callers turn it into their own message.
struct ReplaceError : std::runtime_error {
  enum class Step { create, write, rename, exists, flush_folder };
  explicit ReplaceError(Step s) : std::runtime_error("replacing a file failed"), step(s) {}
  Step step;
};

struct ReplaceOptions {
  mode_t mode = 0600;  // permission bits of the new file
  // Never over an existing file (or a dangling link of that name): fails
  // with Step::exists instead.
  bool no_replace = false;
  // Runs once the temporary file is flushed, before the rename; may throw to
  // stop the write (the temporary file is then removed).
  std::function<void()> before_rename;
  // Runs right after the rename, before the folder is flushed.
  std::function<void()> after_rename;
};

// Replaces (or creates) `path` with `bytes`. Throws ReplaceError, or whatever
// a callback threw.
void replace_file(const std::string& path, std::string_view bytes,
                  const ReplaceOptions& options = {});

// The process's file-creation mask, read without changing it: umask() sets the
// mask for every thread, so calling it to look would hand other threads'
// new files a mask of 0 for a moment. Owner-only (077) when it cannot be read.
mode_t creation_mask();

// The folder part of a path the way replace_file uses it ("." for a bare name).
std::string folder_of(const std::string& path);

// Flushes a folder so that a rename in it is durable. A folder that cannot be
// opened for lack of permission, or a file system that cannot flush folders,
// counts as flushed.
bool flush_folder(const std::string& folder);

}  // namespace plumo::fileio
