// Receipt photos of about 1,300 × 3,000 pixels read through plumo_vision
// (photo preparation included) against the tesseract program on the same
// JPEG with the same model, page mode and resolution: median time of each in
// one run (target: at most 1.3 times the program), peak memory of a process
// that makes one call, and the share of item amounts and totals read exactly.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "recognition/testdata/receipt_images.hpp"
#include "recognition/vision.hpp"

extern char** environ;

namespace {

namespace testdata = plumo::recognition::testdata;
using Clock = std::chrono::steady_clock;

struct Photo {
  std::string path;
  std::vector<std::string> items, totals;  // amounts as printed
  int width = 0, height = 0;
};

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string vision_text(const std::string& base64) {
  std::string out(1 << 18, '\0');
  auto n = plumo_vision(reinterpret_cast<const std::uint8_t*>(base64.data()),
                        static_cast<std::int64_t>(base64.size()), 0,
                        reinterpret_cast<std::uint8_t*>(out.data()),
                        static_cast<std::int64_t>(out.size()));
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

// Runs a program to its end; its peak resident memory in KiB. The peak a
// child reports counts what it held before it started the program, so the
// peak is taken through a small launcher (this program, freshly started)
// rather than straight from this process with its fixtures in memory.
long run(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", args[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0]);
    std::exit(1);
  }
  return usage.ru_maxrss;
}

long peak_kib(const std::string& folder, std::vector<std::string> argv) {
  std::string report = folder + "/peak";
  argv.insert(argv.begin(), {"/proc/self/exe", "--peak", report});
  run(argv);
  std::ifstream in(report);
  long kib = 0;
  in >> kib;
  return kib;
}

std::vector<std::string> program(const Photo& p, const std::string& out_base) {
  return {"tesseract",
          p.path,
          out_base,
          "--psm",
          "6",
          "--oem",
          "1",
          "--dpi",
          "300",
          "-c",
          "load_system_dawg=0",
          "-c",
          "load_freq_dawg=0"};
}

std::string program_text(const Photo& p, const std::string& folder) {
  run(program(p, folder + "/out"));
  auto bytes = read_file(folder + "/out.txt");
  return {bytes.begin(), bytes.end()};
}

int read_exactly(const std::string& text, const std::vector<std::string>& amounts) {
  static const std::regex amount(R"(\d+\.\d\d)");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), amount);
       it != std::sregex_iterator(); ++it)
    found.push_back(it->str());
  int n = 0;
  for (const auto& a : amounts) n += std::find(found.begin(), found.end(), a) != found.end();
  return n;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Receipts of 32 items with tilt from −3° to +3°, perspective, light down to
// under half, noise, blur, JPEG 80 and a dark table around the paper.
std::vector<Photo> make_photos(const std::string& folder, int count) {
  std::vector<Photo> photos;
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> amounts;
    auto rows = testdata::sample_receipt(32, 11 + i, amounts);
    auto paper = testdata::render_receipt(rows, 1040, 32);
    testdata::PhotoFaults f;
    f.seed = 1 + i;
    f.tilt_degrees = -3 + 6.0 * i / std::max(1, count - 1);
    f.table_margin = 0.04;
    f.noise_sigma = 10 + (i % 3) * 2;
    f.darkest = 0.45 + 0.05 * (i % 2);
    f.keystone = 0.02 + 0.01 * (i % 3);
    auto photo = testdata::photograph(paper.get(), f);
    pixSetResolution(photo.get(), 0, 0);  // so both readers take 300 dpi
    Photo p;
    p.path = folder + "/photo" + std::to_string(i) + ".jpg";
    p.width = pixGetWidth(photo.get());
    p.height = pixGetHeight(photo.get());
    auto jpeg = testdata::encode(photo.get(), IFF_JFIF_JPEG, 80);
    std::ofstream(p.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()),
               static_cast<std::streamsize>(jpeg.size()));
    p.totals.assign(amounts.end() - 3, amounts.end());
    p.items.assign(amounts.begin(), amounts.end() - 3);
    photos.push_back(std::move(p));
  }
  return photos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::string(argv[1]) == "--peak") {
    long kib = run({argv + 3, argv + argc});
    std::ofstream(argv[2]) << kib << "\n";
    return 0;
  }
  // A child that makes one call, for its peak memory.
  if (argc == 3 && std::string(argv[1]) == "--one") {
    auto bytes = read_file(argv[2]);
    return vision_text(testdata::base64(bytes)).empty() ? 1 : 0;
  }
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/plumo-bench-XXXXXX";
  if (!::mkdtemp(folder.data())) return 1;
  auto photos = make_photos(folder, 8);

  // Time: the first photo, the two readers interleaved.
  const Photo& timed = photos.front();
  std::string base64 = testdata::base64(read_file(timed.path));
  constexpr int rounds = 7;
  std::vector<double> vision_ms, program_ms;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    vision_text(base64);
    vision_ms.push_back(ms_since(t0));
    auto t1 = Clock::now();
    run(program(timed, folder + "/timed"));
    program_ms.push_back(ms_since(t1));
  }
  long vision_kib = peak_kib(folder, {"/proc/self/exe", "--one", timed.path});
  long program_kib = peak_kib(folder, program(timed, folder + "/memory"));

  // Accuracy over all photos.
  int items = 0, totals = 0, vision_items = 0, vision_totals = 0, program_items = 0,
      program_totals = 0;
  for (const auto& p : photos) {
    std::string ours = vision_text(testdata::base64(read_file(p.path)));
    std::string theirs = program_text(p, folder);
    items += static_cast<int>(p.items.size());
    totals += static_cast<int>(p.totals.size());
    vision_items += read_exactly(ours, p.items);
    vision_totals += read_exactly(ours, p.totals);
    program_items += read_exactly(theirs, p.items);
    program_totals += read_exactly(theirs, p.totals);
  }
  std::filesystem::remove_all(folder);

  double ours = median(vision_ms), theirs = median(program_ms), ratio = ours / theirs;
  std::printf("receipt photo %d x %d, JPEG 80, mode 6, English LSTM, 300 dpi\n", timed.width,
              timed.height);
  std::printf("%-40s %10s %12s\n", "reader", "median ms", "peak MiB");
  std::printf("%-40s %10.0f %12.1f\n", "plumo_vision (preparation included)", ours,
              vision_kib / 1024.0);
  std::printf("%-40s %10.0f %12.1f\n", "tesseract program", theirs, program_kib / 1024.0);
  std::printf("%-40s %10.2f  (target <= 1.30: %s)\n", "time ratio", ratio,
              ratio <= 1.3 ? "met" : "NOT met");
  std::printf("read exactly on %zu photos %28s %12s\n", photos.size(), "item amounts", "totals");
  std::printf("%-40s %6d/%d %5.1f%% %6d/%d\n", "plumo_vision", vision_items, items,
              100.0 * vision_items / items, vision_totals, totals);
  std::printf("%-40s %6d/%d %5.1f%% %6d/%d\n", "tesseract program", program_items, items,
              100.0 * program_items / items, program_totals, totals);
  std::printf("(target: at least 95%% of item amounts and every total: %s)\n",
              vision_items * 100 >= 95 * items && vision_totals == totals ? "met" : "NOT met");
  return 0;
}
