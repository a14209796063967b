#pragma once

// A scratch folder per test and small helpers for real files in it.

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ledger/commands.hpp"
#include "ledger/linked_file.hpp"

namespace plumo::ledger::testing {

inline const std::string kHeader =
    "record,id,date,type,amount,category,description,merchant,person,tags\r\n";
inline const std::string kEnd = "end,plumobudget.v1,,,,,,,,\r\n";

// A text that passes the ledger envelope, padded with settings-like rows to
// exactly `size` bytes (at least header + end row).
inline std::string ledger_text(std::size_t size, char fill = 'x') {
  std::string text = kHeader;
  std::size_t pad = size - kHeader.size() - kEnd.size();
  if (pad == 1) {  // no room for a row: widen the header line instead
    text.insert(text.size() - 2, 1, fill);
    pad = 0;
  }
  while (pad > 0) {
    std::size_t row = std::min<std::size_t>(pad, 80);
    if (pad - row == 1) row -= 1;
    text.append(row - 2, fill);
    text += "\r\n";
    pad -= row;
  }
  text += kEnd;
  return text;
}

inline std::string small_ledger(const std::string& marker = "a") {
  return kHeader + "settings,plumobudget.v1," + marker + "\r\n" + kEnd;
}

inline void write_file(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  ::chmod(path.c_str(), mode);
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline mode_t mode_of(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

inline bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The message a call fails with, or "" when it succeeds.
inline std::string message_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const LedgerError& e) {
    return e.what();
  }
  return "";
}

class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/plumo-ledger-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    detail::set_test_hook(nullptr);
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  std::string at(const std::string& name) const { return dir_ + "/" + name; }

  // Names in the folder, sorted.
  std::vector<std::string> entries(const std::string& sub = "") const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(sub.empty() ? dir_ : at(sub))) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

// A scratch folder for writes of "Budget.csv": an old and a new small ledger,
// and the lock file a write holds beside it.
class LedgerFolder : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    target_ = at("Budget.csv");
    old_ = small_ledger("old");
    new_ = small_ledger("new");
  }
  std::string lock_path() const { return at(".Budget.csv.plumobudget.lock"); }
  std::string target_, old_, new_;
};

}  // namespace plumo::ledger::testing
