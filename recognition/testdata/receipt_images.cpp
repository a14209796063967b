/*
 * Makes test pictures and their text form from made-up purchases. Rows from sample_receipt are
 * drawn by render_receipt into an 8-bit gray Pix, photograph makes a spoiled copy of that, and
 * encode followed by base64 gives text. The functions share no changing state: the random ones
 * seed their own generator on entry, so equal arguments repeat the same draws.
 */
#include "recognition/testdata/receipt_images.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace plumo::recognition::testdata {
namespace {

// The clamp makes overshooting noise saturate: 262 is stored as 255, where a bare byte would wrap
// to 6. pixGetWpl counts 32-bit words, matching the word pointer it is added to.
void set8(Pix* p, int x, int y, int v) {
  SET_DATA_BYTE(pixGetData(p) + y * pixGetWpl(p), x, std::clamp(v, 0, 255));
}
int get8(const Pix* p, int x, int y) {
  return GET_DATA_BYTE(pixGetData(const_cast<Pix*>(p)) + y * pixGetWpl(const_cast<Pix*>(p)), x);
}

// The remainder keeps its leading zero: 1205 gives 12.05. Takes amounts of zero or more.
std::string cents(long c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld.%02ld", c / 100, c % 100);
  return buf;
}

}  // namespace

PixPtr render_receipt(const std::vector<ReceiptRow>& rows, int width, int font_px) {
  int line = font_px * 2;
  int margin = font_px * 2;
  int height = margin * 2 + line * static_cast<int>(rows.size());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
  pango_font_description_set_absolute_size(font, font_px * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    int y = margin + line * static_cast<int>(i);
    for (int side = 0; side < 2; ++side) {
      const std::string& text = side ? rows[i].right : rows[i].left;
      if (text.empty()) continue;
      pango_layout_set_text(layout, text.c_str(), -1);
      int w = 0, h = 0;
      pango_layout_get_pixel_size(layout, &w, &h);
      cairo_move_to(cr, side ? width - margin - w : margin, y);
      pango_cairo_show_layout(cr, layout);
    }
  }
  // Cairo must finish pending drawing before its pixels are read directly.
  cairo_surface_flush(surface);
  PixPtr pix(pixCreate(width, height, 8));
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  // The A8 surface holds ink coverage, so it is inverted: bare 0 becomes white 255. Rows are
  // stepped by the stride, which can exceed the width.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) set8(pix.get(), x, y, 255 - data[y * stride + x]);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return pix;
}

PixPtr photograph(const Pix* paper, const PhotoFaults& f) {
  int pw = pixGetWidth(paper), ph = pixGetHeight(paper);
  // Room for the tilt as well, so no corner of the paper leaves the picture.
  double turn = std::abs(std::sin(f.tilt_degrees * M_PI / 180));
  // For 600 × 800 paper, a 3 degree tilt and a margin of 0.06, mx is 36 + 20.9, cut to 56, and my
  // is 48 + 15.7, cut to 63, so the picture is 712 × 926.
  int mx = static_cast<int>(pw * f.table_margin + ph * turn / 2);
  int my = static_cast<int>(ph * f.table_margin + pw * turn / 2);
  int w = pw + 2 * mx, h = ph + 2 * my;
  // Paper on the table, corners moved for the camera's perspective.
  PixPtr table(pixCreate(w, h, 8));
  pixSetAllArbitrary(table.get(), 40);
  pixRasterop(table.get(), mx, my, pw, ph, PIX_SRC, const_cast<Pix*>(paper), 0, 0);
  // Only the top corners move: with a paper width of 600 and a keystone of 0.03, k is 18, so the
  // left one goes 18 pixels in and the right one 18 in and 5.4 down.
  double k = f.keystone * pw;
  Pta* src = ptaCreate(4);
  Pta* dst = ptaCreate(4);
  float corners[4][2] = {
      {0, 0}, {float(w - 1), 0}, {float(w - 1), float(h - 1)}, {0, float(h - 1)}};
  for (auto& c : corners) ptaAddPt(src, c[0], c[1]);
  ptaAddPt(dst, float(k), 0);
  ptaAddPt(dst, float(w - 1 - k), float(k * 0.3));
  ptaAddPt(dst, float(w - 1), float(h - 1));
  ptaAddPt(dst, 0, float(h - 1));
  PixPtr skewed(pixProjectivePtaGray(table.get(), dst, src, 40));
  ptaDestroy(&src);
  ptaDestroy(&dst);
  PixPtr turned(pixRotate(skewed.get(), static_cast<float>(f.tilt_degrees * M_PI / 180),
                          L_ROTATE_AREA_MAP, L_BRING_IN_BLACK, w, h));
  // Light falling off towards one corner, sensor noise.
  std::mt19937 random(f.seed);
  std::normal_distribution<double> noise(0, f.noise_sigma);
  PixPtr lit(pixCreate(w, h, 8));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double t = (static_cast<double>(x) / w + static_cast<double>(y) / h) / 2;
      double light = 1 - (1 - f.darkest) * t;
      // Rotation brings in black, so the floor of 40 gives those areas the table's gray before the
      // light is applied. With darkest at 0.5, white paper at the middle has t = 0.5 and light
      // 0.75, so about 191 before noise.
      double v = std::max(get8(turned.get(), x, y), 40) * light + noise(random);
      set8(lit.get(), x, y, static_cast<int>(std::lround(v)));
    }
  if (f.blur_radius <= 0) return lit;
  return PixPtr(pixBlockconv(lit.get(), f.blur_radius, f.blur_radius));
}

std::vector<std::uint8_t> encode(const Pix* pix, int format, int jpeg_quality) {
  l_uint8* data = nullptr;
  size_t size = 0;
  Pix* p = const_cast<Pix*>(pix);
  // pixWriteMem takes no quality, so JPEG has its own call and jpeg_quality has no effect on other
  // formats.
  int failed = format == IFF_JFIF_JPEG ? pixWriteMemJpeg(&data, &size, p, jpeg_quality, 0)
                                       : pixWriteMem(&data, &size, p, format);
  if (failed || !data) throw std::runtime_error("could not encode the image");
  std::vector<std::uint8_t> out(data, data + size);
  lept_free(data);
  return out;
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes fill 24 bits, read out as four 6-bit indexes. The two bytes of "hi" make
    // 0x686900 and give "aGk=", with = standing for the missing third byte.
    std::uint32_t n = bytes[i] << 16;
    if (i + 1 < bytes.size()) n |= bytes[i + 1] << 8;
    if (i + 2 < bytes.size()) n |= bytes[i + 2];
    out += alphabet[n >> 18 & 63];
    out += alphabet[n >> 12 & 63];
    out += i + 1 < bytes.size() ? alphabet[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
  }
  return out;
}

std::vector<ReceiptRow> sample_receipt(int items, unsigned seed,
                                       std::vector<std::string>& amounts) {
  static const char* names[] = {"Whole milk 1L",  "Rye bread",    "Bananas 1kg",    "Cheddar 200g",
                                "Coffee beans",   "Olive oil",    "Pasta 500g",     "Tomatoes",
                                "Greek yogurt",   "Orange juice", "Dish soap",      "Rice 1kg",
                                "Butter 250g",    "Apples 2kg",   "Paper towels",   "Eggs 12",
                                "Chicken thighs", "Spinach",      "Dark chocolate", "Tea bags"};
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> price(59, 2499);
  std::vector<ReceiptRow> rows = {
      {"GREEN MARKET", ""}, {"12 Harbour Road", ""}, {"2026-11-14 18:42", ""}, {"", ""}};
  long subtotal = 0;
  amounts.clear();
  for (int i = 0; i < items; ++i) {
    long c = price(random);
    subtotal += c;
    // The modulus must match the length of the name table. Seed 18 starts at "Dark chocolate",
    // then "Tea bags", then wraps to "Whole milk 1L"; beyond 20 items names repeat.
    rows.push_back({names[(i + seed) % 20], cents(c)});
    amounts.push_back(cents(c));
  }
  // Whole cents, rounded down: a subtotal of 1234 gives 98.72, kept as 98, and a total of 1332.
  long tax = subtotal * 8 / 100;
  rows.push_back({"", ""});
  rows.push_back({"SUBTOTAL", cents(subtotal)});
  rows.push_back({"TAX 8%", cents(tax)});
  rows.push_back({"TOTAL", cents(subtotal + tax)});
  amounts.push_back(cents(subtotal));
  amounts.push_back(cents(tax));
  amounts.push_back(cents(subtotal + tax));
  return rows;
}

}  // namespace plumo::recognition::testdata
