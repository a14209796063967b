#pragma once

// A temporary home folder for the assistant tests: home, configuration home,
// the application's configuration folder and a fake root, all below one
// scratch folder that is removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistants/clients.hpp"

namespace plumo::assistants::testing {

// What tests install where the real connector bundle is not needed.
inline constexpr std::string_view kStandInScript = "// stand-in connector\n";

class ScratchHome : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path scratch_;
  Places places_;

  std::filesystem::path home(const std::string& relative) const { return places_.home / relative; }
};

void write_file(const std::filesystem::path& path, const std::string& bytes);
// The file's bytes; nullopt when there is none.
std::optional<std::string> read_file(const std::filesystem::path& path);
// Permission bits of the file or folder.
unsigned mode_of(const std::filesystem::path& path);
// Names in the folder beginning ".tmp".
std::vector<std::string> temporary_files(const std::filesystem::path& folder);
// The message of the AssistantError the call throws, or "" when it returns.
template <typename Fn>
std::string message_of(Fn fn);

}  // namespace plumo::assistants::testing

#include "assistants/messages.hpp"

template <typename Fn>
std::string plumo::assistants::testing::message_of(Fn fn) {
  try {
    fn();
  } catch (const AssistantError& e) {
    return e.what();
  }
  return "";
}
