/*
 * Checks the linked-ledger operations on real files, comparing the exact message of a refusal and
 * what is left on disk afterwards. Races are staged without threads: a hook set through
 * detail::set_test_hook runs on the calling thread at a named stage, where a test swaps or grows
 * the file, starts a second store or throws. The hook is one process-wide slot, so it stays active
 * for later calls until it is replaced or cleared.
 */
#include "ledger/linked_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "ledger/testdata/ledger_fixture.hpp"

namespace plumo::ledger {
namespace {

using namespace plumo::ledger::testing;
using Stage = detail::Stage;

TEST(LinkedName, AcceptsAbsoluteCsvPathsOnly) {
  struct Case {
    std::string path;
    std::string result;  // the name, or the message
  };
  // The order of the checks in name decides the message: NUL, last component, UTF-8, leading
  // slash, suffix. So "" fails with access before the slash test could say not_csv. "b.csv/."
  // loses the "." and then the slash. The explicit length 19 keeps the NUL, with 14 bytes before
  // it and 4 after; a plain literal would end at b.csv and be accepted.
  const std::vector<Case> cases = {
      {"/home/me/Budget.CSV", "Budget.CSV"},
      {"/home/me/.csv", ".csv"},
      {"/home/me/Plumo Budget.csv/", "Plumo Budget.csv"},
      {"/home/me/b.csv/.", "b.csv"},
      {"/home/me/caf\xc3\xa9.csv", "caf\xc3\xa9.csv"},
      {"home/me/b.csv", messages::not_csv},
      {"b.csv", messages::not_csv},
      {"/home/me/b.csv.bak", messages::not_csv},
      {"/home/me/b.txt", messages::not_csv},
      {"/home/me/csv", messages::not_csv},
      {"/", messages::access},
      {"", messages::access},
      {"/home/me/..", messages::access},
      {"/home/me/\xff.csv", messages::access},
      {std::string("/home/me/b.csv\0.txt", 19), messages::access},
  };
  for (const auto& c : cases) {
    std::string got;
    try {
      got = name(c.path);
    } catch (const LedgerError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.result) << c.path;
  }
}

class ReadText : public ScratchFolder {};

TEST_F(ReadText, ReadsUpToTheLimitWithTheByteOrderMark) {
  // The limit is inclusive: 15 * 1024 * 1024 = 15,728,640 bytes pass, because read_text refuses
  // only a length greater than kSizeLimit.
  const std::string exact = ledger_text(kSizeLimit);
  write_file(at("exact.csv"), exact);
  EXPECT_EQ(read_text(at("exact.csv")), exact);

  // The mark's three bytes count in the version. If read_text dropped them, the digest of its text
  // would not match the one store takes of the file.
  const std::string bom = "\xef\xbb\xbf" + small_ledger();
  write_file(at("bom.csv"), bom);
  EXPECT_EQ(read_text(at("bom.csv")), bom);
  EXPECT_NE(digest(bom), digest(small_ledger()));
}

TEST_F(ReadText, RefusesWhatIsNoRegularFileWithinTheLimit) {
  write_file(at("real.csv"), small_ledger());
  ASSERT_EQ(::symlink(at("real.csv").c_str(), at("link.csv").c_str()), 0);
  ASSERT_EQ(::mkdir(at("folder.csv").c_str(), 0700), 0);
  // A plain open for reading would block on a FIFO without a writer, so a regression here hangs
  // instead of failing.
  ASSERT_EQ(::mkfifo(at("fifo.csv").c_str(), 0600), 0);
  // One byte over is already refused by the open step, hence not_regular; too_large is left for
  // growth after it.
  write_file(at("big.csv"), ledger_text(kSizeLimit + 1));
  for (const char* n : {"link.csv", "folder.csv", "fifo.csv", "big.csv"}) {
    EXPECT_EQ(message_of([&] { read_text(at(n)); }), messages::not_regular) << n;
  }
  write_file(at("bad.csv"), "record,\xc3\x28\r\n");
  EXPECT_EQ(message_of([&] { read_text(at("bad.csv")); }), messages::access);
  EXPECT_EQ(message_of([&] { read_text(at("missing.csv")); }), messages::access);
  // System calls would stop at the NUL and find real.csv, which exists, so the path must be
  // refused first.
  EXPECT_EQ(message_of([&] { read_text(at("real.csv") + std::string(1, '\0')); }),
            messages::access);
}

// The file is swapped between the look at its status and the open: the open
// must neither follow a new link nor block on a FIFO, and a different file
// is not the one that was looked at.
TEST_F(ReadText, RefusesAFileSwappedAfterTheLook) {
  const std::string path = at("ledger.csv");
  write_file(at("other.csv"), small_ledger("other"));
  const std::vector<std::function<void()>> swaps = {
      [&] { ::symlink(at("other.csv").c_str(), path.c_str()); },
      [&] { ::mkfifo(path.c_str(), 0600); },
      [&] { write_file(path, small_ledger("new inode")); },
  };
  for (std::size_t i = 0; i < swaps.size(); ++i) {
    write_file(path, small_ledger());
    // The file is moved aside, not deleted: while moved.csv exists its inode stays taken, so the
    // new file of the third swap cannot get the same number and pass for the one looked at.
    detail::set_test_hook([&](Stage stage) {
      if (stage != Stage::read_looked) return;
      ::rename(path.c_str(), at("moved.csv").c_str());
      swaps[i]();
    });
    EXPECT_EQ(message_of([&] { read_text(path); }), messages::not_regular) << "swap " << i;
    detail::set_test_hook(nullptr);
    ::unlink(path.c_str());
  }
}

TEST_F(ReadText, NoticesAFileGrowingPastTheLimitWhileRead) {
  const std::string path = at("ledger.csv");
  struct Case {
    std::string tail;  // appended after the descriptor was checked
    const char* message;
  };
  // Reading stops at kSizeLimit + 1 = 15,728,641 bytes, so just one appended byte is seen. A
  // single z is valid UTF-8 and the length check answers too_large; a lone \xc3 is a cut
  // character, and the UTF-8 check comes before the length check.
  const Case cases[] = {
      {"zz", messages::too_large},
      // The 15,728,641st byte is the first of a two-byte character.
      {"\xc3\xa9", messages::access},
  };
  for (const auto& c : cases) {
    write_file(path, ledger_text(kSizeLimit));
    detail::set_test_hook([&](Stage stage) {
      if (stage != Stage::read_opened) return;
      // The temporary stream closes at the end of this statement, so the bytes are in the file
      // before the hook returns and reading starts.
      std::ofstream(path, std::ios::binary | std::ios::app) << c.tail;
    });
    EXPECT_EQ(message_of([&] { read_text(path); }), c.message);
    detail::set_test_hook(nullptr);
  }
}

using Store = LedgerFolder;

TEST_F(Store, ChecksTheEnvelopeBeforeTouchingAnything) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const std::string bare_lf = kHeader + "settings,plumobudget.v1\n" + kEnd;
  // The end row is searched for, not required to be last, so trailing text and a missing final
  // line end pass. The header prefix is 27 bytes: without its last comma the text is too short,
  // and with it the end row is still missing. A byte-order mark, which read_text accepts, moves
  // the header to offset 3 and is refused here.
  const Case cases[] = {
      {ledger_text(kSizeLimit), true},
      {small_ledger() + "anything after the end row", true},
      {kHeader + kEnd.substr(0, kEnd.size() - 2), true},
      {ledger_text(kSizeLimit + 1), false},
      {std::string("record,id,date,type,amount"), false},
      {std::string("record,id,date,type,amount,"), false},
      {bare_lf, false},
      {"\xef\xbb\xbf" + small_ledger(), false},
      {kHeader + "end,plumobudget.v2,\r\n", false},
      {"Record,id,date,type,amount,\r\n" + kEnd, false},
  };
  for (const auto& c : cases) {
    ::unlink(target_.c_str());
    // The target is removed before each row, since without an expected digest an existing file
    // would give name_taken.
    std::string message = message_of([&] { store(target_, c.text, std::nullopt); });
    if (c.accepted) {
      EXPECT_EQ(message, "") << c.text.size();
      EXPECT_EQ(read_file(target_), c.text);
      EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"});
    } else {
      EXPECT_EQ(message, messages::not_ledger) << c.text.size();
      EXPECT_TRUE(entries().empty());
    }
  }
  EXPECT_EQ(message_of([&] { store(at("Budget.txt"), old_, std::nullopt); }), messages::not_csv);
  EXPECT_EQ(message_of([&] { store("Budget.csv", old_, std::nullopt); }), messages::not_csv);
}

TEST_F(Store, ReplacesTheFileWholeWithOwnerOnlyBits) {
  write_file(target_, old_, 0644);
  ASSERT_EQ(read_file(target_), old_);
  store(target_, new_, digest(old_));
  EXPECT_EQ(read_file(target_), new_);
  // The rename puts another file under the name, so the old file's 0644 is not carried over.
  EXPECT_EQ(mode_of(target_), 0600u);
  EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"});
}

TEST_F(Store, CreatesOnlyWhereNoFileOfThatNameExists) {
  store(target_, old_, std::nullopt);
  EXPECT_EQ(read_file(target_), old_);
  EXPECT_EQ(mode_of(target_), 0600u);

  // Without an expected digest the target is not read: the name being taken is enough, whatever
  // the content.
  write_file(target_, "not even a ledger", 0644);
  EXPECT_EQ(message_of([&] { store(target_, new_, std::nullopt); }), messages::name_taken);
  EXPECT_EQ(read_file(target_), "not even a ledger");
  EXPECT_EQ(mode_of(target_), 0644u);
  EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"});

  // A dangling link holds the name too.
  ::unlink(target_.c_str());
  ASSERT_EQ(::symlink(at("nowhere.csv").c_str(), target_.c_str()), 0);
  EXPECT_EQ(message_of([&] { store(target_, new_, std::nullopt); }), messages::name_taken);
  EXPECT_FALSE(exists(at("nowhere.csv")));
  EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"});
}

TEST_F(Store, TakesTheLockWhileWritingAndNeverRemovesAnother) {
  write_file(target_, old_);
  // The lock is created with mode 0666, so a fixed mask of 022 gives the 0644 expected below in
  // any environment.
  const mode_t mask = ::umask(022);
  std::string second;
  bool inside = false;
  detail::set_test_hook([&](Stage stage) {
    // The nested store should stop at the lock. If the lock failed to hold, it would reach this
    // stage too, and the flag ends the recursion.
    if (stage != Stage::store_flushed || inside) return;
    inside = true;
    EXPECT_TRUE(exists(lock_path()));
    EXPECT_EQ(mode_of(lock_path()), 0644u);
    EXPECT_EQ(read_file(lock_path()), "");
    // A second writer meanwhile is refused at once and leaves our lock.
    second = message_of([&] { store(target_, new_, digest(old_)); });
    EXPECT_TRUE(exists(lock_path()));
  });
  store(target_, new_, digest(old_));
  ::umask(mask);
  EXPECT_EQ(second, messages::locked);
  EXPECT_EQ(read_file(target_), new_);
  EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"});

  // A lock that someone else holds stays, whatever the write wanted.
  write_file(lock_path(), "");
  // The digest matches the current file, so only the lock can refuse the first write. In the
  // second the lock is tried before the name, so locked wins over name_taken.
  for (const auto& expected :
       {std::optional<std::string>(digest(new_)), std::optional<std::string>()}) {
    EXPECT_EQ(message_of([&] { store(target_, old_, expected); }), messages::locked);
    EXPECT_TRUE(exists(lock_path()));
    EXPECT_EQ(read_file(target_), new_);
    EXPECT_EQ(entries(), (std::vector<std::string>{".Budget.csv.plumobudget.lock", "Budget.csv"}));
  }
}

TEST_F(Store, RefusesAFileThatIsNoLongerTheExpectedVersion) {
  write_file(target_, old_);
  std::string upper = digest(old_);
  // Upper-case hex names the same hash, but store compares strings. The cast matters because
  // toupper is undefined for negative char values.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(message_of([&] { store(target_, new_, upper); }), messages::changed);
  EXPECT_EQ(message_of([&] { store(target_, new_, digest(new_)); }), messages::changed);
  EXPECT_EQ(read_file(target_), old_);
  EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"});

  // Another program replaces the file after our temporary file is flushed.
  const std::string theirs = small_ledger("theirs");
  detail::set_test_hook([&](Stage stage) {
    if (stage == Stage::store_flushed) write_file(target_, theirs);
  });
  EXPECT_EQ(message_of([&] { store(target_, new_, digest(old_)); }), messages::changed);
  EXPECT_EQ(read_file(target_), theirs);
  EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"});
}

// The re-check reads the target as read_text does, piece by piece.
TEST_F(Store, ReChecksTheTargetAsReadTextWouldReadIt) {
  // Two-byte characters cut by every piece boundary, an odd-sized tail.
  std::string wide = kHeader;
  while (wide.size() < 3 * 256 * 1024 + 5) wide += "caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x92\xb6,";
  // The repeated unit is 14 bytes and a piece is 262,144, which leaves 8 when divided by 14, so
  // successive cuts fall at different places in the unit. The text spans at least four pieces.
  wide += "\r\n" + kEnd;
  struct Case {
    std::string current;
    const char* message;
  };
  // The second row shifts the text by one byte to move the cuts. The row ending in \xe2\x82 leaves
  // two of a character's three bytes carried over at end of file, which is refused.
  const Case cases[] = {
      {wide, ""},
      {wide.substr(0, 1) + "x" + wide.substr(1), ""},
      {"\xef\xbb\xbf" + old_, ""},
      {ledger_text(kSizeLimit), ""},
      {"record,\xc3\x28 invalid\r\n" + kEnd, messages::access},
      {old_ + "\xe2\x82", messages::access},
      {ledger_text(kSizeLimit + 1), messages::not_regular},
  };
  for (const auto& c : cases) {
    write_file(target_, c.current);
    // The expected digest is the file's own, so only the read can refuse.
    EXPECT_EQ(message_of([&] { store(target_, new_, digest(c.current)); }), c.message)
        << c.current.size();
    EXPECT_EQ(read_file(target_), *c.message ? c.current : new_);
    EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"});
  }
  // Growing past the limit after the descriptor was checked.
  write_file(target_, ledger_text(kSizeLimit));
  // The re-check opens the target as read_text does, so this stage is reached inside store. The
  // limit is exactly 60 pieces; the 61st read asks for one byte, gets a z, and the size is judged
  // before the digests are compared.
  detail::set_test_hook([&](Stage stage) {
    if (stage == Stage::read_opened) std::ofstream(target_, std::ios::app) << "zz";
  });
  EXPECT_EQ(message_of([&] { store(target_, new_, digest(ledger_text(kSizeLimit))); }),
            messages::too_large);
  EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"});
}

TEST_F(Store, RefusesATargetThatVanishedOrBecameALink) {
  // An expected digest means replace, so a missing target is an error and is not created.
  EXPECT_EQ(message_of([&] { store(target_, new_, digest(old_)); }), messages::access);
  EXPECT_TRUE(entries().empty());

  // The link leads to the expected bytes, so following it would pass the digest check; only the
  // refusal of links stops the write.
  write_file(at("elsewhere.csv"), old_);
  ASSERT_EQ(::symlink(at("elsewhere.csv").c_str(), target_.c_str()), 0);
  EXPECT_EQ(message_of([&] { store(target_, new_, digest(old_)); }), messages::not_regular);
  EXPECT_EQ(read_file(at("elsewhere.csv")), old_);
  EXPECT_EQ(entries(), (std::vector<std::string>{"Budget.csv", "elsewhere.csv"}));
}

// Whichever step a write is cut short at, by an exception passing through,
// only what was there before (or, once renamed, the new file) remains.
TEST_F(Store, LeavesNothingBehindWhenCutShortAnywhere) {
  struct Case {
    Stage stage;
    bool create;
    bool replaced;
  };
  const Case cases[] = {
      {Stage::store_locked, false, false},  {Stage::store_flushed, false, false},
      {Stage::store_checked, false, false}, {Stage::store_renamed, false, true},
      {Stage::store_locked, true, false},   {Stage::store_flushed, true, false},
      {Stage::store_checked, true, false},  {Stage::store_renamed, true, true},
  };
  for (const auto& c : cases) {
    ::unlink(target_.c_str());
    if (!c.create) write_file(target_, old_);
    detail::set_test_hook([&](Stage stage) {
      if (stage == c.stage) throw std::runtime_error("cut short");
    });
    auto expected = c.create ? std::optional<std::string>() : digest(old_);
    EXPECT_THROW(store(target_, new_, expected), std::runtime_error);
    detail::set_test_hook(nullptr);
    const bool absent = c.create && !c.replaced;
    if (!absent) {
      EXPECT_EQ(read_file(target_), c.replaced ? new_ : old_);
    }
    // No lock remains either, even when the throw comes after the rename: it is released as the
    // exception leaves store.
    EXPECT_EQ(entries(),
              absent ? std::vector<std::string>{} : std::vector<std::string>{"Budget.csv"})
        << static_cast<int>(c.stage) << " create " << c.create;
  }
}

TEST_F(Store, ReportsAFolderItCannotWriteIn) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  write_file(target_, old_);
  // With 0500 the folder can be read and entered but takes no new entries. Creating the lock is
  // the first write, hence locked, not access.
  ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
  EXPECT_EQ(message_of([&] { store(target_, new_, digest(old_)); }), messages::locked);
  ::chmod(dir_.c_str(), 0700);
  EXPECT_EQ(read_file(target_), old_);
  EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"});
}

class Link : public ScratchFolder {
 protected:
  std::filesystem::path config() const { return at("config/deep/app"); }
  std::string link_file() const { return at("config/deep/app/linked-ledger.json"); }
};

TEST_F(Link, RemembersThePathCompactlyWithOwnerOnlyBits) {
  EXPECT_EQ(reference(config()), std::filesystem::path(link_file()));
  EXPECT_TRUE(std::filesystem::is_directory(config()));

  // The quotes must be escaped in JSON while the accented letter stays as raw UTF-8. The file need
  // not exist, as the link functions do not open it.
  remember_link(config(), "/home/me/Plumo \"Budget\" caf\xc3\xa9.csv");
  EXPECT_EQ(read_file(link_file()), "\"/home/me/Plumo \\\"Budget\\\" caf\xc3\xa9.csv\"");
  EXPECT_EQ(mode_of(link_file()), 0600u);
  EXPECT_EQ(selected(config()), "/home/me/Plumo \"Budget\" caf\xc3\xa9.csv");
  EXPECT_EQ(entries("config/deep/app"), std::vector<std::string>{"linked-ledger.json"});

  // A path that is no UTF-8 cannot be JSON text; the earlier link stays.
  EXPECT_EQ(message_of([&] { remember_link(config(), "/home/\xff/b.csv"); }), messages::access);
  // Cut short after the temporary file was written: likewise.
  detail::set_test_hook([](Stage stage) {
    if (stage == Stage::link_written) throw std::runtime_error("cut short");
  });
  EXPECT_THROW(remember_link(config(), "/other.csv"), std::runtime_error);
  detail::set_test_hook(nullptr);
  EXPECT_EQ(selected(config()), "/home/me/Plumo \"Budget\" caf\xc3\xa9.csv");
  EXPECT_EQ(entries("config/deep/app"), std::vector<std::string>{"linked-ledger.json"});
}

TEST_F(Link, ReadsOnlyOneJsonStringHoldingALinkedPath) {
  struct Case {
    std::string content;
    std::string result;
  };
  const std::vector<Case> cases = {
      {" \t\r\n\"/a/b.csv\"\n ", "/a/b.csv"},
      {"\"/a/\\u00e9.CSV\"", "/a/\xc3\xa9.CSV"},
      {"\"a/b.csv\"", messages::not_csv},
      {"\"/a/b.txt\"", messages::not_csv},
      {"42", messages::access},
      {"[\"/a/b.csv\"]", messages::access},
      {"\"/a/b.csv\" x", messages::access},
      {"\xef\xbb\xbf\"/a/b.csv\"", messages::access},
      {"/* c */ \"/a/b.csv\"", messages::access},
      {"\"/a/b.csv\"\"/c.csv\"", messages::access},
      {"", messages::access},
      {"\"/a/b.csv", messages::access},
      {"\"/a/b\\u0000.csv\"", messages::access},
      {"\"/a/b.csv\\u0000\"", messages::access},
  };
  reference(config());
  EXPECT_EQ(message_of([&] { selected(config()); }), messages::access);
  for (const auto& c : cases) {
    write_file(link_file(), c.content);
    std::string got;
    try {
      got = selected(config());
    } catch (const LedgerError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.result) << c.content;
  }
}

TEST_F(Link, ForgetsAndCountsAMissingLinkAsForgotten) {
  remember_link(config(), "/a/b.csv");
  forget_link(config());
  EXPECT_FALSE(exists(link_file()));
  // The second unlink fails with ENOENT, which forget_link takes as done.
  forget_link(config());
  EXPECT_EQ(message_of([&] { selected(config()); }), messages::access);
  // The configuration folder is a file: nothing can be created there.
  write_file(at("plain"), "");
  EXPECT_EQ(message_of([&] { reference(at("plain")); }), messages::access);
  EXPECT_EQ(message_of([&] { reference(""); }), messages::access);
}

}  // namespace
}  // namespace plumo::ledger
