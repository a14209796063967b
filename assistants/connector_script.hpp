#pragma once

// The connector script built into the program at build time, byte for byte
// the bundle `plumobudget-mcp.cjs`: what connecting installs and what the
// status compares an installed script against.

#include <string_view>

namespace plumo::assistants {

std::string_view connector_script();

}  // namespace plumo::assistants
