#pragma once

// The connector's entry "plumobudget" in a client's own configuration file:
// computes the file's new text with the entry added, refreshed or removed. It
// touches no file. An entry the user changed by hand (another shape than the
// two members "command" and "args" = [script, "--managed"]) is refused both
// ways, so only entries of the application's own shape are ever rewritten.
//
// JSON files are read whole and written out normalised (members sorted by
// name, two-space indentation, a final line feed). The TOML file is edited as
// text: the parser only locates the entry, whose lines are replaced, removed or
// appended; every other byte stays as written, and the result must parse back
// to exactly the intended entry beside an unchanged rest.

#include <optional>
#include <string>

#include "assistants/clients.hpp"

namespace plumo::assistants {

struct Patched {
  std::string text;  // the whole new file content
  bool existed;      // the content held an entry "plumobudget" (of our shape)
};

// With a Node path the entry is added or refreshed, without one removed.
// Fails with SETTINGS_UNREADABLE, ENTRY_CUSTOMIZED or CONNECTOR_NOT_SAVED.
Patched patch(Client client, const std::optional<std::string>& content,
              const std::string& script_path, const std::optional<std::string>& node_path);

}  // namespace plumo::assistants
