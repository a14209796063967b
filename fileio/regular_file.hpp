// Reading a file that the user named: never through a symbolic link, never
// waiting on a FIFO or a device, only a regular file, and never more than a
// bound, however the file grows meanwhile.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

#include "fileio/descriptor.hpp"

namespace plumo::fileio {

struct ReadError : std::runtime_error {
  enum class Kind { access, not_regular, too_large };
  explicit ReadError(Kind k) : std::runtime_error("reading a file failed"), kind(k) {}
  Kind kind;
};

// Opens `path` for reading: a regular file of at most `limit` bytes, not
// reached through a symbolic link, and the very file whose status was looked
// at. `between` runs after the look and before the open (tests step in there).
Descriptor open_regular(const std::string& path, std::size_t limit,
                        const std::function<void()>& between = {});

// Reads to the end of the file but never more than `most` bytes; a result of
// `most` bytes means the file may hold more. ReadError::access on failure.
std::string read_at_most(int fd, std::size_t most);

// The whole of a regular file (open_regular) of at most `limit` bytes, however
// it grows meanwhile: too_large when it holds more.
std::string read_regular(const std::string& path, std::size_t limit);

}  // namespace plumo::fileio
