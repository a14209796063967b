/*
 * Gives each test a folder tree of its own, and small helpers that put files into it and look at
 * what a test left on disk. SetUp fills scratch_ and places_, so their paths mean nothing before
 * it has run, and TearDown deletes the tree again. The helpers keep no state and work on whatever
 * path they get.
 */
#include "assistants/testdata/scratch_home.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace plumo::assistants::testing {

void ScratchHome::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "assistants-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  // No link above the scratch folder, wherever the temporary folder lives.
  scratch_ = std::filesystem::canonical(pattern);
  places_.home = scratch_ / "home";
  places_.config_home = places_.home / ".config";
  // Only home and root are created below; the two configuration folders stay mere paths until
  // something such as write_file makes them.
  places_.app_config = places_.config_home / "com.plumoplumo.plumobudget";
  places_.root = scratch_ / "root";
  std::filesystem::create_directories(places_.home);
  std::filesystem::create_directories(places_.root);
}

void ScratchHome::TearDown() {
  std::error_code ec;
  // Removal needs write and search rights on the folder, which a test may have taken away.
  // Failures land in ec instead of throwing.
  std::filesystem::permissions(scratch_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(scratch_, ec);
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

unsigned mode_of(const std::filesystem::path& path) {
  struct stat st;
  // lstat describes a symbolic link itself, not its target. The result 0 also stands for a path
  // that cannot be examined.
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

std::vector<std::string> temporary_files(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With ec, a folder that cannot be opened yields an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().filename().string().rfind(".tmp", 0) == 0)
      names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace plumo::assistants::testing
