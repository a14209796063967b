/*
 * Feeds hand-made fragments to lines() and compares the joined text, so grouping is checked
 * without an image or a text engine. A table covers the joining distance, both orderings, mirrored
 * rectangles and NaN, and a second test pins down which line a fragment may join. Since y grows
 * upward, the fragment with the larger middle is expected first in the text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "recognition/receipt_reader.hpp"

namespace plumo::recognition::receipt_reader {
namespace {

// A fragment by its vertical middle, height and left edge.
Fragment at(double mid_y, double height, double x, std::string value, double width = 0.1) {
  // The rectangle stores its lower edge: middle 0.8 and height 0.02 give y = 0.79, and lines()
  // adds the half height back.
  return {{x, mid_y - height / 2, width, height}, std::move(value)};
}

struct LinesCase {
  const char* name;
  std::vector<Fragment> fragments;
  const char* text;
};

TEST(ReceiptLines, GroupsFragmentsIntoLines) {
  // Comparisons with NaN are false, so the sort leaves "b" behind "a" and the distance test then
  // refuses to join them.
  const double nan = std::nan("");
  const LinesCase cases[] = {
      {"nothing", {}, ""},
      // d = 0.010 <= 0.52 × 0.02 = 0.0104
      {"within the smaller height", {at(0.800, 0.03, 0.1, "a"), at(0.790, 0.02, 0.5, "b")}, "a b"},
      {"just outside it", {at(0.800, 0.03, 0.1, "a"), at(0.789, 0.02, 0.5, "b")}, "a\nb"},
      {"top to bottom whatever the input order",
       {at(0.2, 0.02, 0.1, "low"), at(0.9, 0.02, 0.1, "high"), at(0.5, 0.02, 0.1, "mid")},
       "high\nmid\nlow"},
      {"left to right within a line",
       {at(0.5, 0.02, 0.7, "9.99"), at(0.5, 0.02, 0.1, "Milk"), at(0.5, 0.02, 0.4, "x2")},
       "Milk x2 9.99"},
      // Slanted line: the third is measured against the first, not the second.
      {"third joins on the first fragment",
       {at(0.800, 0.02, 0.1, "a"), at(0.792, 0.02, 0.4, "b"), at(0.7905, 0.03, 0.7, "c")},
       "a b c"},
      {"third close to the second but not the first",
       {at(0.800, 0.02, 0.1, "a"), at(0.7905, 0.02, 0.4, "b"), at(0.7885, 0.02, 0.7, "c")},
       "a b\nc"},
      {"equal left edges keep the top-down order",
       {at(0.500, 0.04, 0.2, "lower"), at(0.505, 0.04, 0.2, "upper")},
       "upper lower"},
      {"equal middles keep the input order",
       {at(0.5, 0.02, 0.2, "first"), at(0.5, 0.02, 0.2, "second")},
       "first second"},
      {"an empty value keeps its place",
       {at(0.5, 0.02, 0.1, "a"), at(0.5, 0.02, 0.3, ""), at(0.5, 0.02, 0.6, "b")},
       "a  b"},
      {"a negative height counts as positive",
       {{{0.1, 0.81, 0.1, -0.02}, "a"}, at(0.8, 0.02, 0.5, "b")},
       "a b"},
      {"a negative width mirrors the left edge",
       {{{0.9, 0.79, -0.2, 0.02}, "right"}, at(0.8, 0.02, 0.8, "left")},
       "right left"},
      {"not a number starts a new line",
       {at(0.5, 0.02, 0.1, "a"), at(nan, 0.02, 0.3, "b")},
       "a\nb"},
  };
  for (const auto& c : cases) EXPECT_EQ(lines(c.fragments), c.text) << c.name;
}

TEST(ReceiptLines, ALineOnlyEverGrowsAtTheBottom) {
  // "c" lies within reach of the first line but not of the last one.
  std::vector<Fragment> f = {at(0.80, 0.30, 0.1, "a"), at(0.70, 0.02, 0.1, "b"),
                             at(0.65, 0.30, 0.5, "c")};
  // The middles are 0.80, 0.70 and 0.65. "b" is 0.10 from "a", beyond 0.52 × 0.02 = 0.0104, and
  // opens a second line. "c" is 0.15 from "a", inside 0.52 × 0.30 = 0.156, but is measured against
  // "b" alone: 0.05 exceeds 0.0104.
  EXPECT_EQ(lines(f), "a\nb\nc");
}

}  // namespace
}  // namespace plumo::recognition::receipt_reader
