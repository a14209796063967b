// The line grouping of recognised fragments; plain geometry, no engine.
#include <cmath>

#include "recognition/receipt_reader.hpp"

namespace plumo::recognition::receipt_reader {
namespace {

// A rectangle with a negative width or height counts as its mirror image.
Fragment::Rect standardised(Fragment::Rect r) {
  if (r.width < 0) r.x += r.width, r.width = -r.width;
  if (r.height < 0) r.y += r.height, r.height = -r.height;
  return r;
}
double mid_y(const Fragment& f) {
  auto r = standardised(f.bounds);
  return r.y + r.height / 2;
}
double min_x(const Fragment& f) { return standardised(f.bounds).x; }
double height(const Fragment& f) { return standardised(f.bounds).height; }

// Merge sort in which an element moves ahead of an earlier one only when
// ahead(later, earlier) holds; defined for any predicate, NaN included.
template <class T, class Ahead>
void stable_sort_by(std::vector<T>& v, Ahead ahead) {
  std::vector<T> buffer(v.size());
  for (std::size_t width = 1; width < v.size(); width *= 2) {
    for (std::size_t lo = 0; lo < v.size(); lo += 2 * width) {
      std::size_t mid = std::min(lo + width, v.size()), hi = std::min(lo + 2 * width, v.size());
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) buffer[k++] = std::move(ahead(v[j], v[i]) ? v[j++] : v[i++]);
      while (i < mid) buffer[k++] = std::move(v[i++]);
      while (j < hi) buffer[k++] = std::move(v[j++]);
    }
    v.swap(buffer);
  }
}

}  // namespace

std::string lines(std::vector<Fragment> fragments) {
  stable_sort_by(fragments,
                 [](const Fragment& a, const Fragment& b) { return mid_y(a) > mid_y(b); });
  std::vector<std::vector<Fragment>> grouped;
  for (auto& f : fragments) {
    if (!grouped.empty()) {
      const Fragment& anchor = grouped.back().front();
      double d = std::abs(mid_y(f) - mid_y(anchor));
      double h = height(anchor) < height(f) ? height(anchor) : height(f);
      if (d <= 0.52 * h) {  // false whenever a value is NaN
        grouped.back().push_back(std::move(f));
        continue;
      }
    }
    grouped.push_back({std::move(f)});
  }
  std::string text;
  for (std::size_t l = 0; l < grouped.size(); ++l) {
    auto& line = grouped[l];
    stable_sort_by(line, [](const Fragment& a, const Fragment& b) { return min_x(a) < min_x(b); });
    if (l) text += '\n';
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (i) text += ' ';
      text += line[i].value;
    }
  }
  return text;
}

}  // namespace plumo::recognition::receipt_reader
