// Product barcodes with ZXing: EAN-8, EAN-13 and ITF, trying harder and
// rotated. ZXing 1.4 aborts the process when, trying harder, it compares two
// equal codes found in one pass, so codes are read one at a time: each found
// code is painted over and the picture read again.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "recognition/pix.hpp"
#include "recognition/receipt_reader.hpp"

namespace plumo::recognition::receipt_reader {
namespace {

// More codes than any package carries; also ends the loop should painting
// over a code ever fail to hide it.
constexpr int kMostCodes = 32;

struct Luminance {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // rows packed tightly, one byte a pixel
  int at(double x, double y) const {
    int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
    if (ix < 0 || iy < 0 || ix >= width || iy >= height) return 255;
    return pixels[std::size_t(iy) * width + ix];
  }
};

Luminance luminance(const Pix* image) {
  PixPtr gray(pixConvertTo8(const_cast<Pix*>(image), 0));
  if (!gray) throw std::bad_alloc();
  Luminance l;
  l.width = pixGetWidth(gray.get());
  l.height = pixGetHeight(gray.get());
  l.pixels.resize(std::size_t(l.width) * l.height);
  const l_uint32* data = pixGetData(gray.get());
  int wpl = pixGetWpl(gray.get());
  for (int y = 0; y < l.height; ++y)
    for (int x = 0; x < l.width; ++x)
      l.pixels[std::size_t(y) * l.width + x] = GET_DATA_BYTE(data + y * wpl, x);
  return l;
}

// Paints the code found at `where` white: the scan line ZXing reports runs
// along the code, and the code reaches across it as far as the same pattern
// of bars repeats.
void paint_over(Luminance& image, const ZXing::Position& where) {
  double ax = (where[0].x + where[3].x) / 2.0, ay = (where[0].y + where[3].y) / 2.0;
  double bx = (where[1].x + where[2].x) / 2.0, by = (where[1].y + where[2].y) / 2.0;
  double length = std::hypot(bx - ax, by - ay);
  if (length < 1) return;
  double ux = (bx - ax) / length, uy = (by - ay) / length, vx = -uy, vy = ux;
  int samples = static_cast<int>(length) + 1;
  auto pattern = [&](double t, int threshold) {
    std::vector<bool> dark(samples);
    for (int s = 0; s < samples; ++s)
      dark[s] = image.at(ax + s * ux + t * vx, ay + s * uy + t * vy) < threshold;
    return dark;
  };
  int lo = 255, hi = 0;
  for (int s = 0; s < samples; ++s) {
    int v = image.at(ax + s * ux, ay + s * uy);
    lo = std::min(lo, v), hi = std::max(hi, v);
  }
  int threshold = (lo + hi + 1) / 2;
  auto reference = pattern(0, threshold);
  auto reach = [&](double direction) {
    double last = 0;
    int misses = 0;
    for (int t = 1; t <= 2 * samples && misses <= 2; ++t) {
      auto row = pattern(direction * t, threshold);
      int same = 0;
      for (int s = 0; s < samples; ++s) same += row[s] == reference[s];
      if (same >= 0.75 * samples)
        last = t, misses = 0;
      else
        ++misses;
    }
    return last;
  };
  double before = reach(-1) + 3, after = reach(1) + 3, pad = 3 * length / 95;
  double corners[4][2];
  for (int c = 0; c < 4; ++c) {
    double s = c % 3 ? length + pad : -pad, t = c < 2 ? -before : after;
    corners[c][0] = ax + s * ux + t * vx, corners[c][1] = ay + s * uy + t * vy;
  }
  double x0 = image.width, y0 = image.height, x1 = 0, y1 = 0;
  for (auto& c : corners)
    x0 = std::min(x0, c[0]), y0 = std::min(y0, c[1]), x1 = std::max(x1, c[0]),
    y1 = std::max(y1, c[1]);
  for (int y = std::max(0, int(y0)); y <= std::min(image.height - 1, int(y1) + 1); ++y)
    for (int x = std::max(0, int(x0)); x <= std::min(image.width - 1, int(x1) + 1); ++x) {
      double s = (x - ax) * ux + (y - ay) * uy, t = (x - ax) * vx + (y - ay) * vy;
      if (s >= -pad && s <= length + pad && t >= -before && t <= after)
        image.pixels[std::size_t(y) * image.width + x] = 255;
    }
}

bool fourteen_digits(const std::string& text) {
  return text.size() == 14 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<std::string> barcodes(const Pix* image) {
  Luminance picture = luminance(image);
  ZXing::DecodeHints hints;
  hints
      .setFormats(ZXing::BarcodeFormat::EAN8 | ZXing::BarcodeFormat::EAN13 |
                  ZXing::BarcodeFormat::ITF)
      .setTryHarder(true)
      .setTryRotate(true)
      .setMaxNumberOfSymbols(1);
  std::vector<std::string> found;
  for (int i = 0; i < kMostCodes; ++i) {
    ZXing::ImageView view(picture.pixels.data(), picture.width, picture.height,
                          ZXing::ImageFormat::Lum);
    ZXing::Result code = ZXing::ReadBarcode(view, hints);
    if (!code.isValid()) break;
    std::string text = code.text();
    if (!text.empty() && (code.format() != ZXing::BarcodeFormat::ITF || fourteen_digits(text)))
      found.push_back(std::move(text));
    paint_over(picture, code.position());
  }
  return found;
}

}  // namespace plumo::recognition::receipt_reader
