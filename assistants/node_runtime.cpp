/*
 * Finds a Node executable among fixed paths and decides whether its version is new enough. The
 * lookup only asks the file system; check runs the given file through run_version and hands the
 * captured standard output to version_accepted, and a failure of either ends in the same message.
 * One deadline covers both reading the output and waiting for the exit, and when it or the output
 * cap is passed, the process group is killed and the child reaped before check returns.
 */
#include "assistants/node_runtime.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "assistants/messages.hpp"
#include "assistants/utf8.hpp"

extern char** environ;

namespace plumo::assistants {
namespace {

constexpr std::uint32_t kMinimumMajor = 22;

// Decodes one UTF-8 character at `i` (the text is valid UTF-8).
char32_t decode(const std::string& s, std::size_t i, std::size_t* length) {
  // The first byte gives the number of further bytes and, masked, its own bits. U+3000 is e3 80
  // 80: extra is 2, the mask 0x0f leaves 3, and two shifts by 6 make 0x3000.
  const auto c = static_cast<unsigned char>(s[i]);
  int extra = c < 0x80 ? 0 : c < 0xe0 ? 1 : c < 0xf0 ? 2 : 3;
  char32_t cp = extra == 0 ? c : c & (0x3f >> extra);
  for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
  *length = static_cast<std::size_t>(extra) + 1;
  return cp;
}

// Unicode White_Space.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

std::string trimmed(const std::string& s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end) {
    std::size_t n;
    if (!is_space(decode(s, begin, &n))) break;
    begin += n;
  }
  // From the back: step to each character's first byte.
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xc0) == 0x80) --start;
    std::size_t n;
    if (!is_space(decode(s, start, &n))) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

// The environment without NODE_OPTIONS and NODE_PATH.
std::vector<char*> child_environment() {
  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e) {
    // The equals sign is part of the compared length, so a variable whose name merely starts the
    // same is kept. The kept pointers still belong to environ and are not copies.
    if (std::strncmp(*e, "NODE_OPTIONS=", 13) == 0 || std::strncmp(*e, "NODE_PATH=", 10) == 0)
      continue;
    env.push_back(*e);
  }
  env.push_back(nullptr);
  return env;
}

struct Pipe {
  int fd[2] = {-1, -1};
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void close_end(int i) {
    // -1 marks a closed end, so the destructor does not close a number that may by then belong to
    // another file.
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
};

// Runs the child to its end, or kills its process group; whether it ended by
// itself with status 0 within the deadline and the caps.
bool run_version(const std::string& node, std::chrono::milliseconds deadline, std::size_t cap,
                 std::string& out) {
  Pipe out_pipe, err_pipe;
  if (::pipe2(out_pipe.fd, O_CLOEXEC) != 0 || ::pipe2(err_pipe.fd, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe.fd[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own, so that whatever it started goes with it.
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  std::string arg0 = node, arg1 = "--version";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  std::vector<char*> env = child_environment();
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, node.c_str(), &actions, &attr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  // The parent's write ends must go, or the reads would never see the end of the output.
  out_pipe.close_end(1);
  err_pipe.close_end(1);

  const auto until = std::chrono::steady_clock::now() + deadline;
  std::string err;
  bool within = true;
  char buffer[4096];
  while (out_pipe.fd[0] >= 0 || err_pipe.fd[0] >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      within = false;
      break;
    }
    // poll skips a negative descriptor, so a stream already at its end needs no special case.
    pollfd fds[2] = {{out_pipe.fd[0], POLLIN, 0}, {err_pipe.fd[0], POLLIN, 0}};
    int n = ::poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno != EINTR) {
      within = false;
      break;
    }
    for (int i = 0; i < 2 && n > 0; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        (i == 0 ? out_pipe : err_pipe).close_end(0);
        continue;
      }
      std::string& into = i == 0 ? out : err;
      into.append(buffer, static_cast<std::size_t>(got));
      // Standard error is collected only to hold it to the cap, and reading it keeps the child
      // from blocking on a full pipe. Exactly cap bytes still pass.
      if (into.size() > cap) within = false;
    }
    if (!within) break;
  }
  int status = 0;
  if (within) {
    // Both streams are closed; the end is near, but not waited for past the deadline.
    while (true) {
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      if (done < 0 && errno != EINTR) return false;
      if (std::chrono::steady_clock::now() >= until) {
        within = false;
        break;
      }
      ::usleep(2000);
    }
  }
  // On each path to here the child has not been reaped, so pid cannot have been given to another
  // process. The group goes first, to take along what the child started.
  if (!within) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::vector<std::string> NodeRuntime::default_candidates() {
  return {"/home/linuxbrew/.linuxbrew/bin/node", "/usr/local/bin/node", "/usr/bin/node"};
}

NodeRuntime::NodeRuntime(std::vector<std::string> candidates, std::chrono::milliseconds deadline,
                         std::size_t output_cap)
    : candidates_(std::move(candidates)), deadline_(deadline), output_cap_(output_cap) {}

std::optional<std::string> NodeRuntime::path() const {
  for (const auto& candidate : candidates_) {
    struct stat st;
    // Execute permission is not looked at; a file without it is still returned and then fails in
    // check.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
  }
  return std::nullopt;
}

bool version_accepted(const std::string& output) {
  if (!is_utf8(output)) return false;
  const std::string text = trimmed(output);
  if (text.empty() || text[0] != 'v') return false;
  std::size_t dot = text.find('.', 1);
  // v22.0.0 has its dot at 3, so two characters are taken; v22 has none and gives the rest; v.
  // gives an empty major, refused below.
  std::string major = text.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
  if (!major.empty() && major[0] == '+') major.erase(0, 1);
  if (major.empty()) return false;
  std::uint64_t value = 0;
  for (char c : major) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after every digit, so the 64-bit value cannot overflow: 4294967295 passes and
    // 4294967296 is refused.
    if (value > UINT32_MAX) return false;
  }
  return value >= kMinimumMajor;
}

void NodeRuntime::check(const std::string& node) const {
  std::string out;
  if (!run_version(node, deadline_, output_cap_, out) || !version_accepted(out))
    fail(messages::node_too_old);
}

}  // namespace plumo::assistants
