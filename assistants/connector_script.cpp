#include "assistants/connector_script.hpp"

// PLUMO_CONNECTOR_BUNDLE is the bundle's absolute path, set by the build.
asm(".section .rodata\n"
    ".balign 16\n"
    "plumo_connector_script_begin:\n"
    ".incbin \"" PLUMO_CONNECTOR_BUNDLE
    "\"\n"
    "plumo_connector_script_end:\n"
    ".previous\n");

extern "C" const char plumo_connector_script_begin[];
extern "C" const char plumo_connector_script_end[];

namespace plumo::assistants {

std::string_view connector_script() {
  return {plumo_connector_script_begin,
          static_cast<std::size_t>(plumo_connector_script_end - plumo_connector_script_begin)};
}

}  // namespace plumo::assistants
