// Product barcodes with ZXing: EAN-8, EAN-13 and ITF, trying harder and
// rotated. ZXing 1.4 aborts the process when, trying harder, it compares two
// equal codes found in one pass, so codes are read one at a time: each found
// code is painted over and the picture read again.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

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

// Where a found code lies: its scan line from `a` along `u` for `length`
// pixels, the bars reaching `before` and `after` pixels across it (along v),
// shifted along u by `shift` at each step when the code is tilted.
struct Footprint {
  double ax = 0, ay = 0, ux = 1, uy = 0, length = 0;
  int before = 0, after = 0;
  std::vector<double> shift;  // index t + before, for t in [-before, after]
  std::string text;
  std::uint8_t paint = 255;
  bool on_bars = false;  // the scan line crosses dark and light, not only a gap
  double vx() const { return -uy; }
  double vy() const { return ux; }
  // Whether the point lies on the code, with an eighth of its length to spare
  // across: no more, or an equal code just above or below would count as this one.
  bool covers(double x, double y) const {
    double s = (x - ax) * ux + (y - ay) * uy, t = (x - ax) * vx() + (y - ay) * vy();
    if (t < -before - length / 8 || t > after + length / 8) return false;
    int k = std::clamp(static_cast<int>(std::lround(t)) + before, 0, int(shift.size()) - 1);
    return s >= shift[k] - length / 4 && s <= shift[k] + length * 5 / 4;
  }
};

// Follows the bars across the scan line from (ax, ay) to (bx, by): each step
// along v the row of samples must match the scan line's own pattern, allowed to
// slide a pixel along u per step (a tilted code), until the bars end.
Footprint measure(const Luminance& image, double ax, double ay, double bx, double by,
                  std::string text) {
  Footprint f;
  f.text = std::move(text);
  f.ax = ax, f.ay = ay;
  f.length = std::hypot(bx - f.ax, by - f.ay);
  if (f.length < 1) {
    f.shift = {0};
    return f;
  }
  f.ux = (bx - f.ax) / f.length, f.uy = (by - f.ay) / f.length;
  int samples = static_cast<int>(f.length) + 1;
  int lo = 255, hi = 0;
  for (int s = 0; s < samples; ++s) {
    int v = image.at(f.ax + s * f.ux, f.ay + s * f.uy);
    lo = std::min(lo, v), hi = std::max(hi, v);
  }
  int threshold = (lo + hi + 1) / 2;
  f.on_bars = hi - lo >= 32;
  // The paint is the gray of the code's own spaces: pure white would stand out
  // as a brightest level of its own and throw ZXing's row thresholds off.
  long light_sum = 0, light_count = 0;
  for (int s = 0; s < samples; ++s) {
    int v = image.at(f.ax + s * f.ux, f.ay + s * f.uy);
    if (v >= threshold) light_sum += v, ++light_count;
  }
  f.paint = static_cast<std::uint8_t>(light_count ? light_sum / light_count : 255);
  auto row = [&](double t, double shift) {
    std::vector<bool> dark(samples);
    for (int s = 0; s < samples; ++s)
      dark[s] = image.at(f.ax + (s + shift) * f.ux + t * f.vx(),
                         f.ay + (s + shift) * f.uy + t * f.vy()) < threshold;
    return dark;
  };
  const auto reference = row(0, 0);
  auto follow = [&](int direction) {
    std::vector<double> shifts;
    double shift = 0;
    int misses = 0;
    for (int t = 1; t <= samples && misses <= 3; ++t) {
      int best = -1;
      double best_shift = shift;
      for (double d : {0.0, -1.0, 1.0}) {
        auto r = row(direction * t, shift + d);
        int same = 0;
        for (int s = 0; s < samples; ++s) same += r[s] == reference[s];
        if (same > best) best = same, best_shift = shift + d;
      }
      if (best >= 0.7 * samples) {
        shift = best_shift, misses = 0;
        shifts.resize(t, shift);
      } else {
        ++misses;
      }
    }
    // A margin beyond the last bars matched, continuing their slant.
    double slope = shifts.empty() ? 0 : shifts.back() / double(shifts.size());
    for (int k = 0; k < 3; ++k) shifts.push_back((shifts.empty() ? 0 : shifts.back()) + slope);
    return shifts;
  };
  auto up = follow(-1), down = follow(1);
  f.before = static_cast<int>(up.size()), f.after = static_cast<int>(down.size());
  f.shift.assign(up.rbegin(), up.rend());
  f.shift.push_back(0);
  f.shift.insert(f.shift.end(), down.begin(), down.end());
  return f;
}

// Paints the code over, with three modules to spare at either end.
void paint_over(Luminance& image, const Footprint& f) {
  double pad = 3 * f.length / 95;
  for (int k = 0; k < int(f.shift.size()); ++k) {
    double t = k - f.before;
    for (double dt : {-0.5, 0.0, 0.5})
      for (double s = f.shift[k] - pad; s <= f.shift[k] + f.length + pad; s += 0.5) {
        int x = static_cast<int>(std::lround(f.ax + s * f.ux + (t + dt) * f.vx()));
        int y = static_cast<int>(std::lround(f.ay + s * f.uy + (t + dt) * f.vy()));
        if (x >= 0 && y >= 0 && x < image.width && y < image.height)
          image.pixels[std::size_t(y) * image.width + x] = f.paint;
      }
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
  std::vector<Footprint> painted;
  for (int i = 0; i < kMostCodes; ++i) {
    ZXing::ImageView view(picture.pixels.data(), picture.width, picture.height,
                          ZXing::ImageFormat::Lum);
    ZXing::Result code = ZXing::ReadBarcode(view, hints);
    if (!code.isValid()) break;
    const auto& at = code.position();
    Footprint f = measure(picture, (at[0].x + at[3].x) / 2.0, (at[0].y + at[3].y) / 2.0,
                          (at[1].x + at[2].x) / 2.0, (at[1].y + at[2].y) / 2.0, code.text());
    // Equal codes one above the other come back as one whose first and last
    // scan lines lie on different copies, the middle line in the gap between
    // them: then the copy of the first line is painted, and the other read next.
    if (!f.on_bars) f = measure(picture, at[0].x, at[0].y, at[1].x, at[1].y, code.text());
    // Bars that survived the painting of a code read before are that code again.
    double mx = (at[0].x + at[1].x + at[2].x + at[3].x) / 4.0;
    double my = (at[0].y + at[1].y + at[2].y + at[3].y) / 4.0;
    bool again = std::any_of(painted.begin(), painted.end(), [&](const Footprint& p) {
      return p.text == f.text && p.covers(mx, my);
    });
    if (!again && !f.text.empty() &&
        (code.format() != ZXing::BarcodeFormat::ITF || fourteen_digits(f.text)))
      found.push_back(f.text);
    paint_over(picture, f);
    painted.push_back(std::move(f));
  }
  return found;
}

}  // namespace plumo::recognition::receipt_reader
