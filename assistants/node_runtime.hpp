#pragma once

// Finding the Node executable that runs the connector, and checking that it is
// version 22 or later. Only fixed paths are looked at: never the command path,
// shell profiles or version managers.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace plumo::assistants {

class NodeRuntime {
 public:
  // Where Node is looked for, in this order.
  static std::vector<std::string> default_candidates();

  explicit NodeRuntime(std::vector<std::string> candidates = default_candidates(),
                       std::chrono::milliseconds deadline = std::chrono::seconds(10),
                       std::size_t output_cap = 64 * 1024);

  // The first candidate that names a regular file (following links), as given.
  std::optional<std::string> path() const;

  // Runs `node --version` without NODE_OPTIONS and NODE_PATH; fails with
  // NODE_TOO_OLD unless it ends in time with status 0 and prints v22 or later.
  // A child past the deadline, or printing more than the cap on either
  // stream, is killed and reaped.
  void check(const std::string& node) const;

 private:
  std::vector<std::string> candidates_;
  std::chrono::milliseconds deadline_;
  std::size_t output_cap_;
};

// Whether `node --version` output names major version 22 or later.
bool version_accepted(const std::string& output);

}  // namespace plumo::assistants
