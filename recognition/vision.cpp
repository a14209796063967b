/*
 * Takes base64 text through decoding, a header check and pixel decoding to the receipt reader, any
 * step of which can end the call. A refusal travels as nullopt and an engine failure as an
 * exception; plumo_vision folds both into -1, which keeps an empty result distinct as 0.
 */
#include "recognition/vision.hpp"

#include <cstring>
#include <string>
#include <string_view>

#include "recognition/base64.hpp"
#include "recognition/image_file.hpp"
#include "recognition/pix.hpp"
#include "recognition/receipt_reader.hpp"

namespace plumo::recognition {
namespace {

bool side_allowed(long side) { return side >= 1 && side <= kMaxSide; }

// Everything between the checked arguments and the result text; throws on any
// failure of the engines.
std::optional<std::string> read(std::string_view text, bool barcodes) {
  auto bytes = decode_base64(text);
  if (!bytes) return std::nullopt;
  auto file = read_image_file(*bytes);
  // Checked on the file's own figures first, so an oversized image is refused before pixReadMem
  // unpacks its pixels.
  if (!file || file->images != 1 || !side_allowed(file->width) || !side_allowed(file->height))
    return std::nullopt;
  PixPtr image(pixReadMem(bytes->data(), bytes->size()));
  if (!image || !side_allowed(pixGetWidth(image.get())) || !side_allowed(pixGetHeight(image.get())))
    return std::nullopt;
  bytes.reset();
  if (!barcodes) return receipt_reader::recognize(image.get());
  std::string joined;
  for (const auto& code : receipt_reader::barcodes(image.get())) {
    if (!joined.empty()) joined += '\n';
    joined += code;
  }
  return joined;
}

}  // namespace
}  // namespace plumo::recognition

extern "C" std::int64_t plumo_vision(const std::uint8_t* input, std::int64_t length,
                                     std::int32_t mode, std::uint8_t* output,
                                     std::int64_t capacity) noexcept {
  using namespace plumo::recognition;
  if (length < 1 || length > kMaxImageText || !input || capacity < 0 || (capacity > 0 && !output))
    return -1;
  // The function is noexcept, so an escaping exception would end the process.
  try {
    auto text = read({reinterpret_cast<const char*>(input), std::size_t(length)}, mode == 1);
    if (!text || static_cast<std::int64_t>(text->size()) > capacity) return -1;
    // An empty result may come with a null output and zero capacity, so memcpy is skipped.
    if (!text->empty()) std::memcpy(output, text->data(), text->size());
    return static_cast<std::int64_t>(text->size());
  } catch (...) {
    return -1;
  }
}
