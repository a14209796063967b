#include "recognition/recognize.hpp"

#include <glib.h>

#include <future>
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
  if (static_cast<std::uint64_t>(n) > kResultCapacity) return std::nullopt;
  text.resize(static_cast<std::size_t>(n));
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::nullopt;
  return text;
}

std::string recognize_image(std::string image, bool barcode, const BlockingSpawn& spawn) {
  auto outcome = std::make_shared<std::promise<std::optional<std::string>>>();
  auto answer = outcome->get_future();
  try {
    spawn([outcome, image = std::move(image), barcode]() mutable {
      try {
        auto text = recognize(image, barcode);
        std::string().swap(image);
        outcome->set_value(std::move(text));
      } catch (...) {
        outcome->set_exception(std::current_exception());
      }
    });
  } catch (...) {
    throw RecognitionError(kReaderStopped);
  }
  outcome.reset();  // the job now holds the only promise: dropping it breaks the future
  std::optional<std::string> text;
  try {
    text = answer.get();
  } catch (...) {
    throw RecognitionError(kReaderStopped);
  }
  if (!text) throw RecognitionError(kUnreadable);
  return std::move(*text);
}

}  // namespace plumo::recognition
