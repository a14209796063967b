#include "fileio/pending_files.hpp"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace plumo::fileio {
namespace {

// A slot moves free -> creating -> owned -> removing -> free. The signal
// handler waits out "creating" (the file may or may not exist yet) and claims
// "owned" slots by moving them to "removing" itself, so that exactly one
// party ever unlinks a given file.
enum State : int { kFree = 0, kCreating = 1, kOwned = 2, kRemoving = 3 };

constexpr int kSlots = 64;

struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<int> kind{0};
  char path[PATH_MAX];
};

Slot g_slots[kSlots];
std::atomic<bool> g_released{false};

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

// Termination signals are held off while a slot is "creating", so the handler
// can never run in the one thread it would be waiting for.
class TerminationSignalsBlocked {
 public:
  TerminationSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~TerminationSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  TerminationSignalsBlocked(const TerminationSignalsBlocked&) = delete;
  TerminationSignalsBlocked& operator=(const TerminationSignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

void release_kind(int kind) noexcept {
  for (auto& slot : g_slots) {
    // A creating slot settles within one open(); give it up to ~2 s.
    for (int i = 0; i < 2000 && slot.state.load() == kCreating; ++i) {
      struct timespec ms = {0, 1000000};
      nanosleep(&ms, nullptr);
    }
    if (slot.kind.load() != kind) continue;
    int expected = kOwned;
    if (slot.state.compare_exchange_strong(expected, kRemoving)) {
      // Left in "removing": the table stays closed from now on.
      unlink(slot.path);
    }
  }
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[3];
std::atomic<bool> g_handled[3];

void on_termination(int sig, siginfo_t* info, void* context) {
  pending_files::release_all();
  for (int i = 0; i < 3; ++i) {
    if (kSignals[i] != sig || !g_handled[i].load()) continue;
    const struct sigaction& prev = g_previous[i];
    if (prev.sa_flags & SA_SIGINFO) {
      if (prev.sa_sigaction) prev.sa_sigaction(sig, info, context);
      return;
    }
    if (prev.sa_handler == SIG_IGN) return;
    if (prev.sa_handler == SIG_DFL) {
      // Default action once this handler returns (the signal is blocked now).
      struct sigaction dfl;
      std::memset(&dfl, 0, sizeof dfl);
      dfl.sa_handler = SIG_DFL;
      sigemptyset(&dfl.sa_mask);
      sigaction(sig, &dfl, nullptr);
      raise(sig);
      return;
    }
    prev.sa_handler(sig);
    return;
  }
}

void release_at_exit() { pending_files::release_all(); }

}  // namespace

PendingFile::PendingFile(PendingFile&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    remove();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

int PendingFile::create(const std::string& path, int flags, mode_t mode, Kind kind, int* error) {
  remove();
  if (path.size() >= PATH_MAX) {
    *error = ENAMETOOLONG;
    return -1;
  }
  TerminationSignalsBlocked blocked;
  int index = -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (g_slots[i].state.compare_exchange_strong(expected, kCreating)) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    *error = ENOSPC;
    return -1;
  }
  Slot& slot = g_slots[index];
  // Checked after claiming the slot: either release_all sees this slot as
  // creating and waits, or this thread sees the table released.
  if (g_released.load()) {
    slot.state.store(kFree);
    *error = ECANCELED;
    return -1;
  }
  std::memcpy(slot.path, path.c_str(), path.size() + 1);
  slot.kind.store(kind == Kind::lock ? 1 : 0);
  int fd = ::open(slot.path, flags | O_CREAT | O_EXCL, mode);
  if (fd < 0) {
    *error = errno;
    slot.state.store(kFree);
    return -1;
  }
  slot.state.store(kOwned);
  slot_ = index;
  return fd;
}

void PendingFile::remove() noexcept {
  if (slot_ < 0) return;
  Slot& slot = g_slots[slot_];
  slot_ = -1;
  int expected = kOwned;
  if (slot.state.compare_exchange_strong(expected, kRemoving)) {
    unlink(slot.path);
    slot.state.store(kFree);
  }
}

void PendingFile::keep() noexcept {
  if (slot_ < 0) return;
  Slot& slot = g_slots[slot_];
  slot_ = -1;
  int expected = kOwned;
  slot.state.compare_exchange_strong(expected, kFree);
}

namespace pending_files {

void release_all() noexcept {
  g_released.store(true);
  release_kind(0);
  release_kind(1);
}

void install_handlers() {
  static std::mutex mutex;
  std::lock_guard<std::mutex> guard(mutex);
  // A file-size limit would otherwise end the process in the middle of a
  // write, leaving its files behind; ignored, the write fails with EFBIG and
  // cleans up like any failed write.
  ::signal(SIGXFSZ, SIG_IGN);
  static bool exit_hook = false;
  if (!exit_hook) {
    std::atexit(release_at_exit);
    exit_hook = true;
  }
  for (int i = 0; i < 3; ++i) {
    struct sigaction current;
    if (sigaction(kSignals[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == on_termination) continue;
    // An ignored signal (nohup) ends nothing, so there is nothing to clean.
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    g_previous[i] = current;
    g_handled[i].store(true);
    struct sigaction ours;
    std::memset(&ours, 0, sizeof ours);
    ours.sa_sigaction = on_termination;
    ours.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&ours.sa_mask);
    for (int s : kSignals) sigaddset(&ours.sa_mask, s);
    sigaction(kSignals[i], &ours, nullptr);
  }
}

}  // namespace pending_files
}  // namespace plumo::fileio
