/*
 * Passes base64 image text to plumo_vision with a fixed-size result buffer, and wraps that read in
 * a job for a pool the caller supplies. The callback sits in a shared object whose destructor also
 * answers, so a job that ends, throws, is refused or is dropped leads to a single call.
 */
#include "recognition/recognize.hpp"

#include <glib.h>

#include <atomic>
#include <memory>

#include "recognition/vision.hpp"

namespace plumo::recognition {

std::optional<std::string> recognize(std::string_view image, bool barcode) {
  if (image.empty() || image.size() > std::size_t(kMaxImageText)) return std::nullopt;
  std::string text(kResultCapacity, '\0');
  std::int64_t n = plumo_vision(reinterpret_cast<const std::uint8_t*>(image.data()),
                                static_cast<std::int64_t>(image.size()), barcode ? 1 : 0,
                                reinterpret_cast<std::uint8_t*>(text.data()),
                                static_cast<std::int64_t>(kResultCapacity));
  // The cast turns a negative result into a huge number (−1 becomes 2^64 − 1), so one comparison
  // rejects failures and lengths beyond the buffer. Zero passes and yields an empty text, which
  // counts as success.
  if (static_cast<std::uint64_t>(n) > kResultCapacity) return std::nullopt;
  text.resize(static_cast<std::size_t>(n));
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::nullopt;
  return text;
}

namespace {

// Answers "stopped" unless the job answered first: a job that throws, or is
// destroyed without running, ends here.
class PendingAnswer {
 public:
  explicit PendingAnswer(Answer answer) : answer_(std::move(answer)) {}
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;
  ~PendingAnswer() { give(false, kReaderStopped); }
  void give(bool ok, std::string text) {
    // The first caller wins; the destructor's later "stopped" returns here.
    if (done_.exchange(true)) return;
    // The destructor calls this too, and an exception leaving it would end the process.
    try {
      answer_(ok, std::move(text));
    } catch (...) {
    }
  }

 private:
  Answer answer_;
  std::atomic<bool> done_{false};
};

}  // namespace

void recognize_image(std::string image, bool barcode, const BlockingSpawn& spawn, Answer answer) {
  // std::function needs a copyable callable, and PendingAnswer cannot be copied, hence the shared
  // pointer.
  auto pending = std::make_shared<PendingAnswer>(std::move(answer));
  std::function<void()> job = [pending, image = std::move(image), barcode]() mutable {
    try {
      auto text = recognize(image, barcode);
      // Swapping releases the image's memory before the answer goes out; clear() may keep the
      // capacity.
      std::string().swap(image);
      if (text)
        pending->give(true, std::move(*text));
      else
        pending->give(false, kUnreadable);
    } catch (...) {
      pending->give(false, kReaderStopped);
    }
  };
  pending.reset();  // the job holds the only reference: dropping it answers "stopped"
  try {
    spawn(std::move(job));
  } catch (...) {
  }
}

}  // namespace plumo::recognition
