// ledger_write of a 15,000,000-byte ledger against a floor measured in the
// same run: a plain write of the same bytes to a temporary file, flushed and
// renamed over its target. Target: at most 1.5 times the floor.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ledger/commands.hpp"
#include "ledger/linked_file.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::string ledger_text(std::size_t size, char fill) {
  const std::string header = "record,id,date,type,amount,category,description\r\n";
  const std::string end = "end,plumobudget.v1,,,,,\r\n";
  std::string text = header;
  // Rows of 100 bytes; the last one takes up the difference.
  while (text.size() + end.size() + 200 < size) {
    text.append("transaction,");
    text.append(86, fill);
    text.append("\r\n");
  }
  text.append(size - text.size() - end.size() - 2, fill);
  text.append("\r\n");
  text += end;
  return text;
}

void write_floor(const std::string& folder, const std::string& target, const std::string& text) {
  const std::string temporary = folder + "/.tmpfloor";
  int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) std::abort();
  if (::rename(temporary.c_str(), target.c_str()) != 0) std::abort();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  namespace ledger = plumo::ledger;
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/plumo-bench-XXXXXX";
  if (!::mkdtemp(folder.data())) return 1;

  const std::string texts[2] = {ledger_text(15000000, 'a'), ledger_text(15000000, 'b')};
  const std::string digests[2] = {ledger::digest(texts[0]), ledger::digest(texts[1])};
  const std::string floor_target = folder + "/floor.csv";
  const std::string linked = folder + "/Budget.csv";

  ledger::Environment env;
  env.config_dir = folder + "/config";
  ledger::store(linked, texts[0], std::nullopt);
  ledger::remember_link(env.config_dir, linked);
  write_floor(folder, floor_target, texts[0]);

  // The bridge has parsed the call already; building the arguments is not timed.
  const nlohmann::json args[2] = {{{"expected", digests[0]}, {"text", texts[1]}},
                                  {{"expected", digests[1]}, {"text", texts[0]}}};

  constexpr int rounds = 9;
  std::vector<double> floor_ms, write_ms;
  for (int i = 0; i < rounds; ++i) {
    // Interleaved, so that both see the same state of the disk.
    auto t0 = Clock::now();
    write_floor(folder, floor_target, texts[(i + 1) % 2]);
    auto t1 = Clock::now();
    ledger::ledger_write(args[i % 2], env);
    auto t2 = Clock::now();
    floor_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    write_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  std::filesystem::remove_all(folder);

  const double floor = median(floor_ms), write = median(write_ms);
  const double ratio = write / floor;
  std::printf("%-34s %10s\n", "case (15,000,000 bytes)", "median ms");
  std::printf("%-34s %10.1f\n", "floor: write, flush, rename", floor);
  std::printf("%-34s %10.1f\n", "ledger_write", write);
  std::printf("%-34s %10.2f  (target <= 1.50: %s)\n", "ratio", ratio,
              ratio <= 1.5 ? "met" : "NOT met");
  return 0;
}
