#include "recognition/photo_preparation.hpp"

#include <array>
#include <cmath>
#include <new>

namespace plumo::recognition {
namespace {

struct BoxaFree {
  void operator()(Boxa* b) const { boxaDestroy(&b); }
};
struct PixaFree {
  void operator()(Pixa* p) const { pixaDestroy(&p); }
};

PixPtr checked(Pix* p) {
  if (!p) throw std::bad_alloc();
  return PixPtr(p);
}

// The gray level that best splits the histogram in two (Otsu).
int otsu_threshold(const Pix* gray) {
  std::array<double, 256> hist{};
  double total = 0, sum = 0;
  int w = pixGetWidth(gray), h = pixGetHeight(gray), wpl = pixGetWpl(gray);
  const l_uint32* data = pixGetData(const_cast<Pix*>(gray));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) hist[GET_DATA_BYTE(data + y * wpl, x)] += 1;
  for (int i = 0; i < 256; ++i) total += hist[i], sum += i * hist[i];
  double below = 0, below_sum = 0, best = -1;
  int threshold = 128;
  for (int t = 0; t < 255; ++t) {
    below += hist[t];
    below_sum += t * hist[t];
    if (below == 0 || below == total) continue;
    double m0 = below_sum / below, m1 = (sum - below_sum) / (total - below);
    double between = below * (total - below) * (m0 - m1) * (m0 - m1);
    if (between > best) best = between, threshold = t + 1;
  }
  return threshold;
}

double mean_under(const Pix* gray, const Pix* mask, bool inside, double& share) {
  int w = pixGetWidth(gray), h = pixGetHeight(gray);
  int gwpl = pixGetWpl(gray), mwpl = pixGetWpl(mask);
  const l_uint32* g = pixGetData(const_cast<Pix*>(gray));
  const l_uint32* m = pixGetData(const_cast<Pix*>(mask));
  double sum = 0, n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((GET_DATA_BIT(m + y * mwpl, x) != 0) == inside)
        sum += GET_DATA_BYTE(g + y * gwpl, x), ++n;
  share = n / (double(w) * h);
  return n ? sum / n : 0;
}

// The paper: the largest bright region of a small copy, its holes (the print)
// filled. Nothing when the picture has no clearly darker surround.
PixPtr paper_mask(const Pix* small) {
  PixPtr dark = checked(pixThresholdToBinary(const_cast<Pix*>(small), otsu_threshold(small)));
  PixPtr bright = checked(pixInvert(nullptr, dark.get()));
  Pixa* parts_raw = nullptr;
  std::unique_ptr<Boxa, BoxaFree> boxes(pixConnComp(bright.get(), &parts_raw, 8));
  std::unique_ptr<Pixa, PixaFree> parts(parts_raw);
  if (!boxes || !parts) throw std::bad_alloc();
  int largest = -1;
  l_int32 best = 0;
  for (int i = 0; i < boxaGetCount(boxes.get()); ++i) {
    l_int32 x, y, w, h;
    boxaGetBoxGeometry(boxes.get(), i, &x, &y, &w, &h);
    if (w * h > best) best = w * h, largest = i;
  }
  if (largest < 0) return nullptr;
  l_int32 x, y, w, h;
  boxaGetBoxGeometry(boxes.get(), largest, &x, &y, &w, &h);
  PixPtr part = checked(pixaGetPix(parts.get(), largest, L_CLONE));
  PixPtr mask = checked(pixCreate(pixGetWidth(small), pixGetHeight(small), 1));
  pixRasterop(mask.get(), x, y, w, h, PIX_SRC | PIX_DST, part.get(), 0, 0);
  mask = checked(pixCloseBrick(nullptr, mask.get(), 5, 5));
  mask = checked(pixFillClosedBorders(mask.get(), 4));
  // The paper edge is soft in a photo: keep clear of it.
  mask = checked(pixErodeBrick(nullptr, mask.get(), 3, 3));
  double inside_share = 0, outside_share = 0;
  double inside = mean_under(small, mask.get(), true, inside_share);
  double outside = mean_under(small, mask.get(), false, outside_share);
  if (outside_share < 0.02 || inside_share < 0.2 || outside > 0.6 * inside) return nullptr;
  return mask;
}

// The paper's mask at full size, or nothing when there is no dark surround.
PixPtr find_paper(const Pix* gray) {
  int w = pixGetWidth(gray), h = pixGetHeight(gray);
  float factor = 400.0f / static_cast<float>(std::max(w, h));
  // A strip too thin to keep a few pixels in the small copy has no surround
  // to find (and would scale to nothing).
  if (factor >= 1 || static_cast<float>(std::min(w, h)) * factor < 8) return nullptr;
  PixPtr small = checked(pixScaleAreaMap(const_cast<Pix*>(gray), factor, factor));
  PixPtr mask = paper_mask(small.get());
  if (!mask) return nullptr;
  return checked(pixScaleToSize(mask.get(), w, h));
}

PixPtr clip(const Pix* pix, Box* box) {
  return checked(pixClipRectangle(const_cast<Pix*>(pix), box, nullptr));
}

// Turns the text level when the skew is clear enough to measure.
PixPtr level(PixPtr gray) {
  PixPtr binary = checked(pixConvertTo1(gray.get(), 130));
  l_float32 angle = 0, confidence = 0;
  if (pixFindSkew(binary.get(), &angle, &confidence) != 0) return gray;
  if (confidence < 1.5f || std::abs(angle) < 0.2f) return gray;
  PixPtr turned(pixRotate(gray.get(), angle * static_cast<float>(M_PI / 180), L_ROTATE_AREA_MAP,
                          L_BRING_IN_WHITE, 0, 0));
  return turned ? std::move(turned) : std::move(gray);
}

}  // namespace

PixPtr prepare_photo(const Pix* image) {
  PixPtr gray = checked(pixConvertTo8(const_cast<Pix*>(image), 0));
  // An 8-bit image may come back as a clone of the caller's; work on a copy.
  if (gray.get() == image) gray = checked(pixCopy(nullptr, gray.get()));
  pixCopyResolution(gray.get(), const_cast<Pix*>(image));
  PixPtr paper = find_paper(gray.get());
  if (paper) {
    Box* bounds = nullptr;
    if (pixClipToForeground(paper.get(), nullptr, &bounds) != 0 || !bounds) throw std::bad_alloc();
    std::unique_ptr<Box, void (*)(Box*)> owned(bounds, [](Box* b) { boxDestroy(&b); });
    gray = clip(gray.get(), bounds);
    paper = clip(paper.get(), bounds);
  }
  if (PixPtr flat{pixBackgroundNormSimple(gray.get(), nullptr, nullptr)}) {
    // The flattened paper sits at 200: stretch it to white, so that noise
    // no longer reaches the strokes' gray levels.
    gray = std::move(flat);
    pixGammaTRC(gray.get(), gray.get(), 1.0f, 60, 190);
  }
  // The table goes white only now: next to the flattened paper it is plain
  // background, where before it would have skewed the lighting estimate.
  if (paper) {
    PixPtr outside = checked(pixInvert(nullptr, paper.get()));
    pixSetMasked(gray.get(), outside.get(), 255);
  }
  gray = level(std::move(gray));
  pixCopyResolution(gray.get(), const_cast<Pix*>(image));
  return gray;
}

}  // namespace plumo::recognition
