#include "assistants/guarded_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "assistants/testdata/scratch_home.hpp"

namespace plumo::assistants {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class Guarded : public ScratchHome {
 protected:
  void TearDown() override {
    detail::set_replace_hook(nullptr);
    ScratchHome::TearDown();
  }
  GuardedFiles files() const { return GuardedFiles(places_.home); }
};

TEST_F(Guarded, EveryLinkAtOrBelowHomeIsRefused) {
  write_file(scratch_ / "elsewhere/config.json", "{}");
  fs::create_directories(scratch_ / "elsewhere/folder");
  fs::create_directories(home(".cursor"));
  fs::create_symlink(scratch_ / "elsewhere/config.json", home(".cursor/mcp.json"));
  fs::create_symlink(scratch_ / "elsewhere/folder", home(".gemini"));
  fs::create_symlink(scratch_ / "elsewhere", home("linked"));
  fs::create_directories(home("plain"));
  const fs::path cases[] = {
      home(".cursor/mcp.json"),             // the file itself
      home(".gemini/settings.json"),        // its folder
      home("linked/folder/deeper/a.json"),  // a folder further up
      fs::path("relative/a.json"),
      home("plain/../.gemini/a.json"),  // no way around the check
  };
  for (const auto& path : cases) {
    EXPECT_EQ(message_of([&] { files().contents(path); }), messages::settings_unreadable) << path;
    EXPECT_EQ(message_of([&] { files().replace(path, std::nullopt, "x"); }),
              messages::settings_unreadable)
        << path;
    EXPECT_EQ(message_of([&] { files().store(path, "x"); }), messages::settings_unreadable) << path;
    // A link at the path itself is removed as such (see below); through one, nothing is.
    if (path != home(".cursor/mcp.json")) {
      EXPECT_EQ(message_of([&] { files().discard(path); }), messages::settings_unreadable) << path;
    }
  }
  EXPECT_EQ(read_file(scratch_ / "elsewhere/config.json"), "{}");
  EXPECT_TRUE(fs::is_empty(scratch_ / "elsewhere/folder"));
}

TEST_F(Guarded, HomeReachedThroughALinkAboveIt) {
  // /home -> /var/home on image-based systems: allowed when root owns the link.
  fs::create_directories(scratch_ / "var/home/me");
  fs::create_symlink(scratch_ / "var/home", scratch_ / "home-link");
  const fs::path me = scratch_ / "home-link/me";
  write_file(me / ".claude.json", "{}");
  if (::geteuid() != 0) GTEST_SKIP() << "needs a link that root owns";
  EXPECT_EQ(GuardedFiles(me).contents(me / ".claude.json"), "{}");
  // The home folder itself as a link is refused.
  EXPECT_EQ(message_of([&] { GuardedFiles(scratch_ / "home-link").contents(me / ".claude.json"); }),
            messages::settings_unreadable);
  // Owned by anyone else, refused.
  ASSERT_EQ(::lchown((scratch_ / "home-link").c_str(), 1000, 1000), 0);
  EXPECT_EQ(message_of([&] { GuardedFiles(me).contents(me / ".claude.json"); }),
            messages::settings_unreadable);
}

TEST_F(Guarded, ContentsBoundsAndKinds) {
  EXPECT_EQ(files().contents(home("a/b/c/missing.json")), std::nullopt);
  write_file(home("empty.json"), "");
  EXPECT_EQ(files().contents(home("empty.json")), "");
  write_file(home("exact"), std::string(kReadLimit, 'x'));
  EXPECT_EQ(files().contents(home("exact"))->size(), kReadLimit);
  write_file(home("over"), std::string(kReadLimit + 1, 'x'));
  EXPECT_EQ(message_of([&] { files().contents(home("over")); }), messages::settings_unreadable);
  fs::create_directories(home("folder.json"));
  EXPECT_EQ(message_of([&] { files().contents(home("folder.json")); }),
            messages::settings_unreadable);
  ASSERT_EQ(::mkfifo(home("fifo.json").c_str(), 0600), 0);
  EXPECT_EQ(message_of([&] { files().contents(home("fifo.json")); }),
            messages::settings_unreadable);
  write_file(home("x.json"), "{}");
  EXPECT_EQ(message_of([&] { files().contents(home("x.json/")); }), messages::settings_unreadable);
}

TEST_F(Guarded, ReplaceCreatesOwnerOnlyFoldersAndFiles) {
  // Even a file-creation mask that takes the owner's own bits.
  const mode_t saved = ::umask(0277);
  const fs::path file = places_.app_config / "assistants/codex/access.json";
  files().replace(file, std::nullopt, "grant");
  EXPECT_EQ(read_file(file), "grant");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(file.parent_path()), 0700u);
  EXPECT_EQ(mode_of(places_.app_config), 0700u);
  EXPECT_EQ(mode_of(places_.config_home), 0700u);
  // A replaced file takes the new file's permissions, not the old one's.
  write_file(home(".claude.json"), "{}");
  fs::permissions(home(".claude.json"), fs::perms(0644));
  files().replace(home(".claude.json"), "{}", "{\"a\":1}");
  EXPECT_EQ(mode_of(home(".claude.json")), 0600u);
  ::umask(saved);
  EXPECT_TRUE(temporary_files(file.parent_path()).empty());
  EXPECT_TRUE(temporary_files(places_.home).empty());
}

TEST_F(Guarded, ReplaceRefusesAFileThatChangedMeanwhile) {
  const fs::path file = home(".gemini/settings.json");
  struct Case {
    const char* what;
    std::optional<std::string> before;    // on disk when the caller read it
    std::function<void()> other_program;  // runs after the new file is flushed
    std::optional<std::string> after;     // left on disk
  } cases[] = {
      {"rewritten", "{}", [&] { write_file(file, "{\"theirs\":1}"); }, "{\"theirs\":1}"},
      {"same size, other bytes", "{1}", [&] { write_file(file, "{2}"); }, "{2}"},
      {"deleted", "{}", [&] { fs::remove(file); }, std::nullopt},
      {"created", std::nullopt, [&] { write_file(file, "{\"new\":1}"); }, "{\"new\":1}"},
  };
  for (const auto& c : cases) {
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    if (c.before) write_file(file, *c.before);
    const auto read = files().contents(file);
    detail::set_replace_hook(c.other_program);
    EXPECT_EQ(message_of([&] { files().replace(file, read, "ours"); }), messages::settings_changed)
        << c.what;
    detail::set_replace_hook(nullptr);
    EXPECT_EQ(read_file(file), c.after) << c.what;
    EXPECT_TRUE(temporary_files(file.parent_path()).empty()) << c.what;
  }
}

TEST_F(Guarded, StoreWritesOnlyWhatDiffers) {
  const fs::path file = places_.app_config / "assistants/cursor/plumobudget-mcp.cjs";
  files().store(file, "script");
  struct stat first;
  ASSERT_EQ(::stat(file.c_str(), &first), 0);
  files().store(file, "script");
  struct stat second;
  ASSERT_EQ(::stat(file.c_str(), &second), 0);
  EXPECT_EQ(first.st_ino, second.st_ino);
  EXPECT_EQ(first.st_mtim.tv_nsec, second.st_mtim.tv_nsec);
  files().store(file, "newer");
  EXPECT_EQ(read_file(file), "newer");
}

TEST_F(Guarded, DiscardRemovesFilesAndLinksButNoFolder) {
  EXPECT_EQ(message_of([&] { files().discard(home("none/missing.json")); }), "");
  write_file(home("kept.json"), "kept");
  fs::create_directories(home(".codex"));
  fs::create_symlink(home("kept.json"), home(".codex/config.toml"));
  files().discard(home(".codex/config.toml"));
  EXPECT_FALSE(fs::is_symlink(home(".codex/config.toml")));
  EXPECT_EQ(read_file(home("kept.json")), "kept");
  fs::create_directories(home("dir.json"));
  EXPECT_EQ(message_of([&] { files().discard(home("dir.json")); }), messages::connector_not_saved);
}

}  // namespace
}  // namespace plumo::assistants
