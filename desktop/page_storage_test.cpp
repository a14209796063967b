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

TEST(PageStorage, KeysNameOneFileInItsFolder) {
  for (const char* ok : {"plumobudget.ledger.v1", "a", "A-b_c.9"}) EXPECT_TRUE(PageStorage::valid_key(ok)) << ok;
  for (const char* bad : {"", ".hidden", "..", "../x", "a/b", "a b", "caf\xc3\xa9", "a%2Fb"})
    EXPECT_FALSE(PageStorage::valid_key(bad)) << bad;
  TempDir d;
  PageStorage storage(d.path / "budget");
  EXPECT_THROW(storage.put("../outside", "x"), StorageError);
  EXPECT_FALSE(fs::exists(d.path / "outside"));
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

// Something else in the entry's place is an error, never followed or waited on.
TEST(PageStorage, ReadsOnlyARegularFile) {
  TempDir d;
  fs::create_directories(d.path / "budget");
  std::ofstream(d.path / "elsewhere") << "{}";
  fs::create_symlink(d.path / "elsewhere", d.path / "budget" / "link");
  ASSERT_EQ(::mkfifo((d.path / "budget" / "pipe").c_str(), 0600), 0);
  PageStorage storage(d.path / "budget");
  EXPECT_THROW(storage.get("link"), StorageError);
  EXPECT_THROW(storage.get("pipe"), StorageError);
}

}  // namespace
}  // namespace plumo::desktop
