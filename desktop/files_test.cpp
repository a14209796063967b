/*
 * Exercises picked paths, text files and event listeners against real files in temporary folders.
 * The write tests check three things together: the content, the permission bits and the number of
 * entries left in the folder, which reveals a forgotten temporary file. Some tests change the
 * process-wide umask and put it back. Where the user's message matters, a try block with
 * ADD_FAILURE replaces EXPECT_THROW, so that the text can be compared.
 */
#include "desktop/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "desktop/testing/temp_dir.hpp"

#include "fileio/digest.hpp"

namespace plumo::desktop {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::slurp;

TEST(PickedPaths, OnlyPickedPathsAreAllowed) {
  TempDir d;
  fs::create_directories(d.path / "sub");
  PickedPaths picked;
  picked.grant(d.path / "backup.json");  // a save dialog's answer may not exist yet
  EXPECT_TRUE(picked.allows(d.path / "backup.json"));
  EXPECT_TRUE(picked.allows(d.path / "sub" / ".." / "backup.json"));
  EXPECT_FALSE(picked.allows(d.path / "other.json"));
  EXPECT_FALSE(picked.allows(d.path / "Backup.json"));
  // Picking a file grants neither its folder nor its neighbours. The relative and empty paths
  // below fail earlier, as they yield no key.
  EXPECT_FALSE(picked.allows(d.path));
  EXPECT_FALSE(picked.allows("backup.json"));
  EXPECT_FALSE(picked.allows(""));
  // A link to a picked file reaches that file.
  std::ofstream(d.path / "backup.json") << "{}";
  fs::create_symlink(d.path / "backup.json", d.path / "sub" / "link.json");
  // Only the grant check follows the link; read_text_file still refuses to read through one.
  EXPECT_TRUE(picked.allows(d.path / "sub" / "link.json"));
}

TEST(TextFiles, WriteReplacesThroughATemporaryFileKeepingTheMode) {
  TempDir d;
  fs::path file = d.path / "export.csv";
  std::ofstream(file) << "old";
  ::chmod(file.c_str(), 0640);
  write_text_file(file, "new text ✓");
  EXPECT_EQ(slurp(file), "new text ✓");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // One entry means that only export.csv remains and the temporary file is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 1);

  fs::path fresh = d.path / "fresh.json";
  // The mask is fixed so that the expected mode is known, 0666 & ~022 = 0644, and restored before
  // the assertions, which may leave the test early.
  mode_t old_mask = ::umask(022);
  write_text_file(fresh, "{}");
  ::umask(old_mask);
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(read_text_file(fresh), "{}");
}

// Other threads create files meanwhile (lock files, folders): looking up the
// mask for a new file must never leave them without it, even for a moment.
TEST(TextFiles, ANewFileTakesTheMaskWithoutLiftingItFromOtherThreads) {
  TempDir d;
  const mode_t old_mask = ::umask(022);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 400; ++i) write_text_file(d.path / ("new" + std::to_string(i) + ".json"), "{}");
    done = true;
  });
  int unmasked = 0;
  const std::string probe = (d.path / "probe").string();
  while (!done) {
    // O_EXCL makes each round create a new file, whose mode shows the mask at that moment: 0644
    // under 022, but 0666 if the writer thread had lifted it. The unlink below clears the name for
    // the next round.
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_mode & 07777) != 0644) ++unmasked;
    ::close(fd);
    ::unlink(probe.c_str());
  }
  writer.join();
  ::umask(old_mask);
  EXPECT_EQ(unmasked, 0);
  struct stat st;
  ASSERT_EQ(::stat((d.path / "new0.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(TextFiles, FailuresLeaveNothingBehind) {
  TempDir d;
  // In turn: a missing parent folder, a folder as the target, and bytes that are not UTF-8. The
  // count of zero shows that none left a file.
  EXPECT_THROW(write_text_file(d.path / "missing" / "x.json", "x"), FileError);
  EXPECT_THROW(write_text_file(d.path, "x"), FileError);
  EXPECT_THROW(write_text_file(d.path / "bad.txt", std::string("\xff\xfe", 2)), FileError);
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 0);

  // A lone 0xE9 is a letter in Latin-1, but in UTF-8 it opens a three-byte sequence that never
  // follows.
  std::ofstream(d.path / "latin1.txt") << std::string("caf\xe9");
  try {
    read_text_file(d.path / "latin1.txt");
    ADD_FAILURE();
  } catch (const FileError& e) {
    EXPECT_STREQ(e.what(), "The file is not UTF-8 text.");
  }
  EXPECT_THROW(read_text_file(d.path / "none.txt"), FileError);
}

// The backup file is replaced only while it holds what was written last: the
// comparison is part of the write, so another program's save is never lost.
TEST(TextFiles, AnExpectedDigestMustStillMatchAtTheRename) {
  const std::string last = "{\"version\": 1}";
  struct Case {
    const char* name;
    const char* on_disk;  // nullptr: no file
    bool written;
  };
  const Case cases[] = {
      {"unchanged", "{\"version\": 1}", true},
      {"saved by another program", "{\"theirs\": true}", false},
      {"gone", nullptr, false},
  };
  for (const Case& c : cases) {
    TempDir d;
    fs::path file = d.path / "backup.json";
    if (c.on_disk) std::ofstream(file) << c.on_disk;
    if (c.written) {
      // The digest is that of the last text written, not of what is on disk, so only the
      // "unchanged" row matches.
      write_text_file(file, "new", fileio::sha256_hex(last));
      EXPECT_EQ(slurp(file), "new") << c.name;
    } else {
      try {
        write_text_file(file, "new", fileio::sha256_hex(last));
        ADD_FAILURE() << c.name;
      } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "The file changed since it was last saved here.") << c.name;
      }
      // The "gone" row must stay gone: a write with an expected digest does not recreate a deleted
      // file.
      EXPECT_EQ(fs::exists(file), c.on_disk != nullptr) << c.name;
      if (c.on_disk) EXPECT_EQ(slurp(file), c.on_disk) << c.name;
    }
    // No temporary file is left behind either way.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), c.on_disk ? 1 : 0)
        << c.name;
  }
}

// A picked FIFO, folder or link is refused at once: a FIFO read would block a
// worker for ever.
TEST(TextFiles, ReadsOnlyRegularFiles) {
  TempDir d;
  // Nothing ever writes to this pipe, so a plain blocking open would hang the test.
  ASSERT_EQ(::mkfifo((d.path / "pipe.json").c_str(), 0600), 0);
  fs::create_directory(d.path / "folder.json");
  std::ofstream(d.path / "real.json") << "{}";
  // The target is a regular file that reads well by itself below, so the refusal is due to the
  // link.
  fs::create_symlink(d.path / "real.json", d.path / "link.json");
  for (const char* name : {"pipe.json", "folder.json", "link.json"}) {
    try {
      read_text_file(d.path / name);
      ADD_FAILURE() << name;
    } catch (const FileError& e) {
      EXPECT_STREQ(e.what(), "Choose a regular file, not a folder, link or device.") << name;
    }
  }
  EXPECT_EQ(read_text_file(d.path / "real.json"), "{}");
}

TEST(EventRegistry, ListenersByEvent) {
  EventRegistry events;
  long a = events.listen("menu-event");
  long b = events.listen("menu-event");
  EXPECT_NE(a, b);
  EXPECT_TRUE(events.has_listeners("menu-event"));
  EXPECT_FALSE(events.has_listeners("updater-progress"));
  events.unlisten("menu-event", a);
  // An id that was never given out is ignored, and b stays registered.
  events.unlisten("menu-event", 999);
  EXPECT_TRUE(events.has_listeners("menu-event"));
  events.unlisten("menu-event", b);
  EXPECT_FALSE(events.has_listeners("menu-event"));
  events.listen("menu-event");
  events.clear();
  EXPECT_FALSE(events.has_listeners("menu-event"));
}

}  // namespace
}  // namespace plumo::desktop
