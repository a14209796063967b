#include "desktop/page_storage.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "desktop/testing/temp_dir.hpp"

namespace plumo::desktop {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

mode_t mode_of(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The page names the entry, never a file: only the ledger's key is kept here.
TEST(PageStorage, KeepsOnlyTheLedgerEntry) {
  EXPECT_TRUE(PageStorage::valid_key("plumobudget.ledger.v1"));
  for (const char* other : {"", "plumobudget.link.v1", "plumobudget.ledger.v2", "a", "A-b_c.9", ".hidden",
                            "..", "../x", "a/b", "plumobudget.ledger.v1/x", "caf\xc3\xa9", "a%2Fb"})
    EXPECT_FALSE(PageStorage::valid_key(other)) << other;
  TempDir d;
  PageStorage storage(d.path / "budget");
  EXPECT_THROW(storage.put("../outside", "x"), StorageError);
  EXPECT_THROW(storage.put("notes", "x"), StorageError);
  EXPECT_THROW(storage.get("notes"), StorageError);
  EXPECT_THROW(storage.remove("notes"), StorageError);
  EXPECT_FALSE(fs::exists(d.path / "outside"));
  EXPECT_FALSE(fs::exists(d.path / "budget" / "notes"));
}

TEST(PageStorage, StoresReplacesAndRemovesTextOwnerOnly) {
  TempDir d;
  PageStorage storage(d.path / "budget");
  EXPECT_EQ(storage.get("plumobudget.ledger.v1"), std::nullopt);
  storage.put("plumobudget.ledger.v1", "{\"version\":1} \xe2\x82\xac");
  storage.put("plumobudget.ledger.v1", "{\"version\":2}");
  EXPECT_EQ(storage.get("plumobudget.ledger.v1"), "{\"version\":2}");
  EXPECT_EQ(mode_of(d.path / "budget"), 0700u);
  EXPECT_EQ(mode_of(d.path / "budget" / "plumobudget.ledger.v1"), 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path / "budget"), fs::directory_iterator()), 1);
  // Text that is not UTF-8 is refused with the budget store's save message and
  // the stored copy stays.
  try {
    storage.put("plumobudget.ledger.v1", std::string("\xff", 1));
    ADD_FAILURE();
  } catch (const StorageError& e) {
    EXPECT_STREQ(e.what(),
                 "Could not save this change. Check available device storage and export your budget.");
  }
  EXPECT_EQ(storage.get("plumobudget.ledger.v1"), "{\"version\":2}");
  storage.remove("plumobudget.ledger.v1");
  storage.remove("plumobudget.ledger.v1");
  EXPECT_EQ(storage.get("plumobudget.ledger.v1"), std::nullopt);
}

// Bytes damaged on the device: the page still gets a text, to open or to offer
// for download, with U+FFFD where the bytes were.
TEST(PageStorage, DamagedBytesReadAsReplacementCharacters) {
  TempDir d;
  fs::create_directories(d.path / "budget");
  std::ofstream(d.path / "budget" / "plumobudget.ledger.v1", std::ios::binary)
      << std::string("{\"d\":\"caf\xe9\"}", 12);
  EXPECT_EQ(PageStorage(d.path / "budget").get("plumobudget.ledger.v1"), "{\"d\":\"caf\xef\xbf\xbd\"}");
}

// A write cut short by a crash leaves its temporary file; the next start
// removes it and keeps the entry, which the rename never reached.
TEST(PageStorage, NextStartRemovesATemporaryFileACrashLeft) {
  TempDir d;
  PageStorage storage(d.path / "budget");
  storage.put("plumobudget.ledger.v1", "{\"version\":1}");
  std::ofstream(d.path / "budget" / ".tmpAb3xY9") << "{\"vers";
  std::ofstream(d.path / "budget" / "notes.txt") << "not ours to judge";
  storage.remove_leftovers();
  EXPECT_FALSE(fs::exists(d.path / "budget" / ".tmpAb3xY9"));
  EXPECT_TRUE(fs::exists(d.path / "budget" / "notes.txt"));
  EXPECT_EQ(storage.get("plumobudget.ledger.v1"), "{\"version\":1}");
  PageStorage(d.path / "never-written").remove_leftovers();
}

// Something else in the entry's place is an error, never followed or waited on.
TEST(PageStorage, ReadsOnlyARegularFile) {
  TempDir d;
  std::ofstream(d.path / "elsewhere") << "{}";
  fs::create_directories(d.path / "link");
  fs::create_symlink(d.path / "elsewhere", d.path / "link" / "plumobudget.ledger.v1");
  fs::create_directories(d.path / "pipe");
  ASSERT_EQ(::mkfifo((d.path / "pipe" / "plumobudget.ledger.v1").c_str(), 0600), 0);
  EXPECT_THROW(PageStorage(d.path / "link").get("plumobudget.ledger.v1"), StorageError);
  EXPECT_THROW(PageStorage(d.path / "pipe").get("plumobudget.ledger.v1"), StorageError);
}

}  // namespace
}  // namespace plumo::desktop
