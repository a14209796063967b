/*
 * Checks the choice among candidates, the parsing of version texts and the running of the
 * executable, with small shell scripts standing in for Node. The fixture writes such a script into
 * the scratch home, and outcome turns a check into its message, where an empty string means that
 * it passed. The last test lets scripts hang or flood and then looks for their process numbers to
 * see that none is left.
 */
#include "assistants/node_runtime.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cerrno>

#include "assistants/testdata/scratch_home.hpp"

namespace plumo::assistants {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Node : public ScratchHome {
 protected:
  // A stand-in Node: a shell script with the given body.
  std::string fake(const std::string& name, const std::string& body) {
    const fs::path path = scratch_ / name;
    write_file(path, "#!/bin/sh\n" + body + "\n");
    // write_file alone leaves the file not executable, which one case below relies on.
    fs::permissions(path, fs::perms(0755));
    return path.string();
  }
  std::string outcome(const std::string& node) {
    // The candidate list stays empty because check runs the path it is given and never consults
    // the list.
    return message_of([&] { NodeRuntime({}, 2s, 64 * 1024).check(node); });
  }
};

TEST_F(Node, FirstRegularFileAmongTheCandidates) {
  fs::create_directories(scratch_ / "dir/node");
  const std::string real = fake("real-node", "true");
  fs::create_symlink(real, scratch_ / "linked-node");
  const std::string other = fake("other-node", "true");
  const std::string linked = (scratch_ / "linked-node").string();
  // The directory and the missing path are passed over, and the link itself is returned, not the
  // file it leads to.
  EXPECT_EQ(
      NodeRuntime({(scratch_ / "dir/node").string(), (scratch_ / "none").string(), linked, other})
          .path(),
      linked);
  EXPECT_EQ(NodeRuntime({other, real}).path(), other);
  EXPECT_EQ(NodeRuntime({(scratch_ / "none").string()}).path(), std::nullopt);
  EXPECT_EQ(NodeRuntime::default_candidates(),
            (std::vector<std::string>{"/home/linuxbrew/.linuxbrew/bin/node", "/usr/local/bin/node",
                                      "/usr/bin/node"}));
}

TEST_F(Node, VersionOutputs) {
  struct Case {
    const char* printed;
    bool accepted;
  } cases[] = {
      {"v22.0.0", true},
      {"v+22.0.0", true},
      {"v22", true},
      {"v24.1.0\n", true},
      {"   v22.0.0", true},
      {"\u3000v23.0.0\u2028", true},
      {"v4294967295.0", true},
      {"v21.7.3", false},
      {"22.1.0", false},
      {"+22", false},
      {"V22.1.0", false},
      {"v.", false},
      {"v-22.0.0", false},
      {"v4294967296.0", false},
      {"v++22.0.0", false},
      {"v 22.0.0", false},
      {"", false},
      {"v22\xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(version_accepted(c.printed), c.accepted) << c.printed;
}

TEST_F(Node, CheckRunsTheExecutable) {
  EXPECT_EQ(outcome(fake("n22", "printf 'v22.0.0\\n'; echo noise >&2")), "");
  EXPECT_EQ(outcome(fake("n21", "echo v21.7.3")), messages::node_too_old);
  // The version printed is good in this and the next case; the exit status or the signal alone
  // causes the refusal.
  EXPECT_EQ(outcome(fake("exit1", "echo v22.0.0; exit 1")), messages::node_too_old);
  EXPECT_EQ(outcome(fake("signal", "echo v22.0.0; kill -9 $$")), messages::node_too_old);
  EXPECT_EQ(outcome((scratch_ / "missing").string()), messages::node_too_old);
  write_file(scratch_ / "not-executable", "#!/bin/sh\necho v22.0.0\n");
  EXPECT_EQ(outcome((scratch_ / "not-executable").string()), messages::node_too_old);
  // Only "--version" is passed.
  EXPECT_EQ(outcome(fake("args", "[ \"$#\" = 1 ] && [ \"$1\" = --version ] && echo v22.1.0")), "");
}

TEST_F(Node, NodeOptionsAndNodePathDoNotReachTheCheck) {
  // Prints both variables before the version, so a value that got through would push the v from
  // the front and fail the check.
  const std::string node = fake("env", "printf '%s%sv22.0.0' \"$NODE_OPTIONS\" \"$NODE_PATH\"");
  ::setenv("NODE_OPTIONS", "--require /tmp/preload.js", 1);
  ::setenv("NODE_PATH", "/tmp/lib", 1);
  const std::string got = outcome(node);
  ::unsetenv("NODE_OPTIONS");
  ::unsetenv("NODE_PATH");
  EXPECT_EQ(got, "");
}

TEST_F(Node, HungOrFloodingExecutablesAreKilledAndReaped) {
  const fs::path pid_file = scratch_ / "pid";
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"sleeps past the deadline", "echo $$ > '" + pid_file.string() + "'; sleep 30; echo v22.0.0"},
      {"floods stderr",
       "echo $$ > '" + pid_file.string() + "'; while :; do echo xxxxxxxx >&2; done"},
      {"floods stdout then exits",
       "echo $$ > '" + pid_file.string() + "'; head -c 200000 /dev/zero; echo v22.0.0"},
  };
  for (const auto& c : cases) {
    // Without this, a script that never wrote its number would be judged by the one left from the
    // case before.
    fs::remove(pid_file);
    const std::string node = fake("hung", c.body);
    EXPECT_EQ(message_of([&] { NodeRuntime({}, 500ms, 64 * 1024).check(node); }),
              messages::node_too_old)
        << c.what;
    const auto pid = std::stoi(read_file(pid_file).value_or("0"));
    // 0 would make kill address the test's own process group, so the number must be positive
    // before it is used.
    ASSERT_GT(pid, 0) << c.what;
    // Reaped: no such process any more, not even a zombie.
    EXPECT_EQ(::kill(pid, 0), -1) << c.what;
    EXPECT_EQ(errno, ESRCH) << c.what;
  }
}

}  // namespace
}  // namespace plumo::assistants
