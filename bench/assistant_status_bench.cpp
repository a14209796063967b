// assistant_status with all five clients connected and the real connector
// installed, against a floor measured in the same run: reading the same files
// (each client's configuration, grant and installed script) whole with plain
// reads. The status also parses every configuration and compares each script
// with the built-in one. Target: at most 3 times the floor.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "assistants/commands.hpp"
#include "assistants/connector_script.hpp"
#include "ledger/linked_file.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
namespace as = plumo::assistants;

// One open, one status and reads into a buffer of the file's size.
std::size_t read_whole(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) std::abort();
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return bytes.size();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/plumo-bench-XXXXXX";
  if (!::mkdtemp(folder.data())) return 1;
  const fs::path root = fs::canonical(folder);
  as::Places places{root / "home", root / "home/.config", root / "home/.config/app", root};
  const std::string ledger = (root / "Budget.csv").string();
  std::ofstream(ledger) << "record,id,date,type,amount,\r\nend,plumobudget.v1,\r\n";
  plumo::ledger::remember_link(places.app_config, ledger);
  as::OperationLock lock;
  as::Environment env{places, as::connector_script(), as::NodeRuntime({"/bin/sh"}),
                      [](const as::Confirmation&) { return true; }, &lock};
  std::vector<fs::path> files;
  for (as::Client c : as::kClients) {
    const as::Setup s = as::client_setup(c, places);
    as::connect(s, env.script, "/usr/bin/node", as::Mode::read, ledger, std::nullopt);
    files.insert(files.end(), {s.config, s.grant_path(), s.script_path()});
  }

  constexpr int rounds = 41;
  std::vector<double> floor_ms, status_ms;
  std::size_t sink = 0;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    for (const auto& f : files) sink += read_whole(f);
    auto t1 = Clock::now();
    auto dashboard = as::assistant_status(nlohmann::json::object(), env);
    auto t2 = Clock::now();
    if (dashboard["clients"][4]["mode"] != "read") return 2;
    floor_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    status_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  fs::remove_all(root);

  const double floor = median(floor_ms), status = median(status_ms);
  const double ratio = status / floor;
  std::printf("%-40s %10s\n",
              ("case (5 clients, " + std::to_string(env.script.size()) + "-byte script)").c_str(),
              "median ms");
  std::printf("%-40s %10.2f\n", "floor: read the 15 files whole", floor);
  std::printf("%-40s %10.2f\n", "assistant_status", status);
  std::printf("%-40s %10.2f  (target <= 3.00: %s)\n", "ratio", ratio,
              ratio <= 3.0 ? "met" : "NOT met");
  return sink == 0;
}
