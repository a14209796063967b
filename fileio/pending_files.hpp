#pragma once

// Files a write creates and must not leave behind: its lock file and its
// temporary file. Each lives in a slot of a fixed, lock-free table so that a
// termination signal handler can remove them without allocating or locking.

#include <sys/types.h>

#include <string>

namespace plumo::fileio {

class PendingFile {
 public:
  // Lock files are removed after every temporary file, so that a write that
  // is cut short can never rename its temporary file without its lock.
  enum class Kind { temporary, lock };

  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  ~PendingFile() { remove(); }

  // Creates path exclusively (O_CREAT|O_EXCL is added to flags). On success
  // returns the open descriptor and this object owns the file; on failure
  // returns -1 with the errno value in *error (ECANCELED once the table has
  // been released for termination, ENOSPC when the table is full).
  int create(const std::string& path, int flags, mode_t mode, Kind kind, int* error);

  // Removes the file if it is still ours; errors are ignored.
  void remove() noexcept;
  // The file was moved into place: forget it without removing anything.
  void keep() noexcept;

  bool owned() const noexcept { return slot_ >= 0; }

 private:
  int slot_ = -1;
};

namespace pending_files {

// Removes every file still owned, temporary files first, and refuses new ones
// from then on. Async-signal-safe.
void release_all() noexcept;

// Installs handlers for SIGTERM, SIGINT and SIGHUP that call release_all and
// then pass the signal on, plus an exit hook doing the same, and ignores
// SIGXFSZ so that a file-size limit fails the write instead of the process.
// Call once at start-up after any other handlers for these signals; safe to
// call more than once.
void install_handlers();

}  // namespace pending_files
}  // namespace plumo::fileio
