/*
 * Draws 8-bit test pictures and sends encoded ones through the vision entry. Both composed kinds
 * start as a white canvas from blank(), onto which bars or whole images are rastered. vision()
 * adds the base64 step and leaves the call to vision_text().
 */
#include "recognition/testdata/images.hpp"

#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <stdexcept>

#include "recognition/testdata/receipt_images.hpp"
#include "recognition/vision.hpp"

namespace plumo::recognition::testdata {

PixPtr blank(int width, int height) {
  PixPtr p(pixCreate(width, height, 8));
  if (!p) throw std::bad_alloc();
  // pixCreate hands out zeroed pixels, which are black at 8 bits; setting all bits makes them 255,
  // white.
  pixSetAll(p.get());
  return p;
}

PixPtr barcode(const std::string& format, const std::string& text, int scale) {
  ZXing::BarcodeFormat f = ZXing::BarcodeFormatFromString(format);
  if (f == ZXing::BarcodeFormat::None) throw std::invalid_argument(format);
  // The writer's own margin is off because the canvas below supplies the white border: 36 pixels
  // at scale 3, around bars 120 pixels high.
  ZXing::BitMatrix bits = ZXing::MultiFormatWriter(f).setMargin(0).encode(text, 0, 0);
  int margin = 12 * scale, bar_height = 40 * scale;
  PixPtr p = blank(bits.width() * scale + 2 * margin, bar_height + 2 * margin);
  // Rows of a linear code are alike, so the middle one is enough; each dark module is cleared to a
  // black bar `scale` pixels wide.
  for (int x = 0; x < bits.width(); ++x)
    if (bits.get(x, bits.height() / 2))
      pixRasterop(p.get(), margin + x * scale, margin, scale, bar_height, PIX_CLR, nullptr, 0, 0);
  return p;
}

PixPtr side_by_side(const Pix* left, const Pix* right, int gap) {
  // Leptonica's functions take non-const pointers; both images serve only as sources here.
  Pix* l = const_cast<Pix*>(left);
  Pix* r = const_cast<Pix*>(right);
  int w = pixGetWidth(l) + gap + pixGetWidth(r);
  PixPtr p = blank(w, std::max(pixGetHeight(l), pixGetHeight(r)));
  // Both images are aligned at the top, so the space under a shorter one stays white.
  pixRasterop(p.get(), 0, 0, pixGetWidth(l), pixGetHeight(l), PIX_SRC, l, 0, 0);
  pixRasterop(p.get(), pixGetWidth(l) + gap, 0, pixGetWidth(r), pixGetHeight(r), PIX_SRC, r, 0, 0);
  return p;
}

std::optional<std::string> vision_text(const std::string& text, int mode, std::int64_t capacity) {
  // A negative capacity gets an empty buffer but reaches the entry unchanged, which lets tests
  // pass one.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max<std::int64_t>(capacity, 0)));
  std::int64_t n = plumo_vision(reinterpret_cast<const std::uint8_t*>(text.data()),
                                static_cast<std::int64_t>(text.size()), mode, out.data(), capacity);
  if (n < 0) return std::nullopt;
  return std::string(out.begin(), out.begin() + n);
}

std::optional<std::string> vision(const std::vector<std::uint8_t>& bytes, int mode,
                                  std::int64_t capacity) {
  return vision_text(base64(bytes), mode, capacity);
}

}  // namespace plumo::recognition::testdata
