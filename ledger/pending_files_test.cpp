// Writers that are ended from outside: by a termination signal or an exit
// while a write runs (our files must go), and by SIGKILL at random points
// (the ledger must stay whole, and a later write must work).

#include "fileio/pending_files.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "ledger/commands.hpp"
#include "ledger/linked_file.hpp"
#include "ledger/testdata/ledger_fixture.hpp"

namespace plumo::ledger {
namespace {

using namespace plumo::ledger::testing;
using Stage = detail::Stage;

class Ended : public LedgerFolder {
 protected:
  void SetUp() override {
    LedgerFolder::SetUp();
    write_file(target_, old_);
  }

  // Runs body in a child process and returns its wait status.
  static int in_child(const std::function<void()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
      body();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
};

// The hook parks the child at a stage; the parent then sends the signal from
// outside, as a desktop session ending would.
TEST_F(Ended, TerminationSignalRemovesTheWritersFiles) {
  for (Stage stage : {Stage::store_locked, Stage::store_flushed, Stage::store_checked}) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      pid_t pid = ::fork();
      if (pid == 0) {
        ::signal(sig, SIG_DFL);
        fileio::pending_files::install_handlers();
        detail::set_test_hook([&](Stage s) {
          if (s != stage) return;
          (void)!::write(ready[1], "x", 1);
          for (;;) ::pause();
        });
        store(target_, new_, digest(old_));
        ::_exit(3);
      }
      char byte;
      ASSERT_EQ(::read(ready[0], &byte, 1), 1);
      ::close(ready[0]);
      ::close(ready[1]);
      ASSERT_EQ(::kill(pid, sig), 0);
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"})
          << "stage " << static_cast<int>(stage) << " signal " << sig;
      EXPECT_EQ(read_file(target_), old_);
    }
  }
}

TEST_F(Ended, HandlerPassesTheSignalToTheOneItReplaced) {
  int status = in_child([&] {
    ::signal(SIGTERM, [](int) { ::_exit(42); });
    fileio::pending_files::install_handlers();
    fileio::pending_files::install_handlers();  // a second call does not chain to itself
    detail::set_test_hook([](Stage s) {
      if (s == Stage::store_flushed) ::raise(SIGTERM);
    });
    store(target_, new_, digest(old_));
    ::_exit(3);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << status;
  EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"});
  EXPECT_EQ(read_file(target_), old_);
}

TEST_F(Ended, ExitWhileAWriteRunsRemovesItsFilesAndStopsIt) {
  int status = in_child([&] {
    fileio::pending_files::install_handlers();
    std::atomic<bool> parked{false};
    detail::set_test_hook([&](Stage s) {
      if (s != Stage::store_flushed) return;
      parked = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    std::thread writer([&] {
      try {
        store(target_, new_, digest(old_));
      } catch (...) {
      }
    });
    writer.detach();
    while (!parked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::exit(0);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Give the detached writer's process time to be gone for sure.
  EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"});
  EXPECT_EQ(read_file(target_), old_);
}

// A file-size limit must fail the write, not end the process mid-write with
// its lock and temporary file left behind.
TEST_F(Ended, FileSizeLimitFailsTheWriteAndCleansUp) {
  const std::string bigger = ledger_text(64 * 1024);
  int status = in_child([&] {
    fileio::pending_files::install_handlers();
    struct rlimit limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const bool refused = message_of([&] { store(target_, bigger, digest(old_)); }) == messages::access;
    ::_exit(refused ? 0 : 3);
  });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(target_), old_);
  EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"});
}

TEST_F(Ended, AfterReleaseNoWriteStarts) {
  int status = in_child([&] {
    fileio::pending_files::release_all();
    std::string message = message_of([&] { store(target_, new_, digest(old_)); });
    ::_exit(message == messages::locked ? 0 : 1);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"});
  EXPECT_EQ(read_file(target_), old_);
}

// A writer killed outright can leave its lock and temporary file; the ledger
// itself is always one whole version. A lock left behind blocks the next
// writer with the lock message until the user removes it.
TEST_F(Ended, KilledWriterLeavesTheLedgerWhole) {
  const std::string a = ledger_text(3 * 1024 * 1024, 'a');
  const std::string b = ledger_text(3 * 1024 * 1024 + 17, 'b');
  const std::string lock = lock_path();
  write_file(target_, a);

  auto start_write = [&](const std::string& from, const std::string& to) {
    pid_t pid = ::fork();
    if (pid == 0) {
      try {
        store(target_, to, digest(from));
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    return pid;
  };

  // How long one whole write takes here, to spread the kills over it.
  auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < 2; ++i) {
    const std::string& from = i == 0 ? a : b;
    int status = 0;
    ::waitpid(start_write(from, i == 0 ? b : a), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto one_write = (std::chrono::steady_clock::now() - begin) / 2;
  std::mt19937 random(12345);
  std::uniform_int_distribution<long long> delay(
      0, std::chrono::duration_cast<std::chrono::microseconds>(one_write).count() * 13 / 10);

  int finished = 0, locks_left = 0, temporaries_left = 0, rounds = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (rounds < 150 && std::chrono::steady_clock::now() < deadline) {
    ++rounds;
    const std::string current = read_file(target_);
    ASSERT_TRUE(current == a || current == b) << "round " << rounds;
    const std::string& next = current == a ? b : a;
    pid_t pid = start_write(current, next);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
      ++finished;
      ASSERT_EQ(read_file(target_), next);
    }

    const std::string after = read_file(target_);
    ASSERT_TRUE(after == a || after == b) << "round " << rounds;
    if (exists(lock)) {
      ++locks_left;
      EXPECT_EQ(message_of([&] { store(target_, next, digest(after)); }), messages::locked);
      EXPECT_TRUE(exists(lock));
      ASSERT_EQ(read_file(target_), after);
    }
    // Cleaning up as the user would: the stale lock, and hidden leftovers.
    for (const auto& entry : entries()) {
      if (entry == "Budget.csv") continue;
      if (entry.rfind(".tmp", 0) == 0) ++temporaries_left;
      ::unlink(at(entry).c_str());
    }
  }
  const std::string last = read_file(target_);
  store(target_, small_ledger("after"), digest(last));
  EXPECT_EQ(read_file(target_), small_ledger("after"));
  EXPECT_EQ(entries(), std::vector<std::string>{"Budget.csv"});
  std::cout << rounds << " rounds: " << finished << " writes finished, " << locks_left
            << " locks and " << temporaries_left << " temporary files left by a killed writer\n";
}

}  // namespace
}  // namespace plumo::ledger
