#pragma once

// The messages of the native assistant connection, each written once, and the
// one failure type that carries them. A message reaches the interface exactly
// as written here; no operating-system detail is ever attached.

#include <stdexcept>

namespace plumo::assistants {

class AssistantError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace messages {
// Guarded file helpers.
inline constexpr const char* settings_unreadable =
    "Could not safely read this client\u2019s settings. Check the file or use manual setup.";
inline constexpr const char* connector_not_saved =
    "Could not save the connector. Check folder permissions and available space.";
inline constexpr const char* settings_changed =
    "The client settings changed. Close its settings window and try again.";
// Configuration entries.
inline constexpr const char* entry_customized =
    "An existing Plumo Budget entry was customized. Its settings were left untouched.";
// Node detection.
inline constexpr const char* node_too_old =
    "Update Node.js to version 22 or later, then refresh apps.";
// Grant and installation.
inline constexpr const char* summary_invalid = "Choose a valid monthly summary.";
inline constexpr const char* path_too_long = "Use a shorter file path.";
inline constexpr const char* connector_outdated =
    "Refresh this setup to use the current connector.";
// Commands.
inline constexpr const char* node_missing = "Install Node.js 22 or later, then refresh.";
inline constexpr const char* ledger_unchecked =
    "Check the linked Plumo Budget CSV before connecting.";
}  // namespace messages

[[noreturn]] inline void fail(const char* message) { throw AssistantError(message); }

}  // namespace plumo::assistants
