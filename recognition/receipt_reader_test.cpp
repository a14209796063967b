// Recognition on images made from known text and codes: barcodes drawn by
// ZXing's writer, receipts rendered with Pango and photographed with faults.
#include "recognition/receipt_reader.hpp"

#include <gtest/gtest.h>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#include <ZXing/ZXVersion.h>

#include <regex>
#include <thread>

#include "recognition/testdata/images.hpp"
#include "recognition/testdata/receipt_images.hpp"

namespace plumo::recognition {
namespace {

using testdata::barcode;
using testdata::encode;
using testdata::vision;

std::optional<std::string> codes_on(const Pix* p) { return vision(encode(p, IFF_PNG), 1); }

TEST(Barcodes, ReadsTheThreeProductSymbologies) {
  struct Case {
    const char* format;
    const char* text;
    const char* read;
  } cases[] = {
      {"EAN-8", "96385074", "96385074"},           {"EAN-13", "4006381333931", "4006381333931"},
      {"UPC-A", "036000291452", "0036000291452"},  // read as the EAN-13 it is
      {"ITF", "15400141288763", "15400141288763"}, {"ITF", "123456", ""},  // ITF that is no ITF-14
  };
  for (const auto& c : cases)
    EXPECT_EQ(codes_on(barcode(c.format, c.text).get()), c.read) << c.format;
}

TEST(Barcodes, TwoEqualCodesSideBySideGiveTheCodeTwice) {
  // ZXing 1.4 aborts the process on this picture when it reads all codes in one pass.
  auto one = barcode("EAN-13", "4006381333931");
  auto two = testdata::side_by_side(one.get(), one.get(), 0);
  EXPECT_EQ(codes_on(two.get()), "4006381333931\n4006381333931");
  // One above the other, close: ZXing takes the two for one code.
  PixPtr turned(pixRotate90(one.get(), 1));
  PixPtr stacked_turned(testdata::side_by_side(turned.get(), turned.get(), 0).release());
  PixPtr stacked(pixRotate90(stacked_turned.get(), -1));
  EXPECT_EQ(codes_on(stacked.get()), "4006381333931\n4006381333931");
#if ZXING_VERSION_MAJOR == 1 && ZXING_VERSION_MINOR == 4
  // The same picture read in one pass, trying harder, takes the process down.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<std::uint8_t> luminance;
  for (int y = 0; y < int(pixGetHeight(two.get())); ++y)
    for (int x = 0; x < int(pixGetWidth(two.get())); ++x) {
      l_uint32 v = 0;
      pixGetPixel(two.get(), x, y, &v);
      luminance.push_back(static_cast<std::uint8_t>(v));
    }
  ZXing::ImageView view(luminance.data(), pixGetWidth(two.get()), pixGetHeight(two.get()),
                        ZXing::ImageFormat::Lum);
  EXPECT_DEATH(ZXing::ReadBarcodes(view, ZXing::DecodeHints().setTryHarder(true)), "lineCount");
#endif
  // A photo of them: tilted, in perspective, noisy, JPEG. Each code once, none repeated.
  testdata::PhotoFaults faults;
  faults.tilt_degrees = 8;
  faults.table_margin = 0.1;
  faults.darkest = 0.6;
  faults.noise_sigma = 10;
  auto pair = testdata::side_by_side(barcode("EAN-13", "4006381333931", 4).get(),
                                     barcode("EAN-13", "4006381333931", 4).get(), 80);
  auto photo = testdata::photograph(pair.get(), faults);
  EXPECT_EQ(vision(encode(photo.get(), IFF_JFIF_JPEG, 80), 1), "4006381333931\n4006381333931");
  auto mixed = testdata::side_by_side(one.get(), barcode("EAN-8", "96385074").get(), 20);
  auto read = codes_on(mixed.get());
  ASSERT_TRUE(read);
  EXPECT_TRUE(*read == "4006381333931\n96385074" || *read == "96385074\n4006381333931") << *read;
}

TEST(Barcodes, ReadsACodeTurnedOnItsSide) {
  auto code = barcode("EAN-13", "5901234123457");
  PixPtr turned(pixRotate90(code.get(), 1));
  EXPECT_EQ(codes_on(turned.get()), "5901234123457");
  auto photo = encode(turned.get(), IFF_JFIF_JPEG, 80);
  EXPECT_EQ(vision(photo, 1), "5901234123457");
}

// The amounts that appear in `text`, in order.
std::vector<std::string> amounts_in(const std::string& text) {
  static const std::regex amount(R"(\d+\.\d\d)");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), amount);
       it != std::sregex_iterator(); ++it)
    found.push_back(it->str());
  return found;
}

TEST(ReceiptText, ReadsPricesSetFarRightOnTheirItemsLines) {
  std::vector<testdata::ReceiptRow> rows = {{"CORNER SHOP", ""},
                                            {"Milk", "1.29"},
                                            {"Bread", "2.49"},
                                            {"Apples", "3.10"},
                                            {"TOTAL", "6.88"}};
  auto image = testdata::render_receipt(rows, 1000, 28);
  auto text = vision(encode(image.get(), IFF_PNG), 0);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "CORNER SHOP\nMilk 1.29\nBread 2.49\nApples 3.10\nTOTAL 6.88");
}

TEST(ReceiptText, ReadsAPhotoOfAReceipt) {
  std::vector<std::string> amounts;
  auto rows = testdata::sample_receipt(8, 3, amounts);
  auto paper = testdata::render_receipt(rows, 760, 24);
  testdata::PhotoFaults faults;
  faults.seed = 5;
  auto photo = testdata::photograph(paper.get(), faults);
  auto text = vision(encode(photo.get(), IFF_JFIF_JPEG, 80), 0);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("GREEN MARKET"), std::string::npos) << *text;
  EXPECT_NE(text->find("TOTAL"), std::string::npos) << *text;
  auto read = amounts_in(*text);
  // Every amount, in reading order; a stray extra match is allowed.
  auto at = read.begin();
  for (const auto& a : amounts) {
    at = std::find(at, read.end(), a);
    ASSERT_NE(at, read.end()) << a << " missing from\n" << *text;
    ++at;
  }
}

TEST(ReceiptText, CallsOnSeveralThreadsAtOnceGiveWhatOneCallGives) {
  std::vector<testdata::ReceiptRow> rows = {{"Milk", "1.29"}, {"TOTAL", "1.29"}};
  auto receipt = encode(testdata::render_receipt(rows, 600, 24).get(), IFF_PNG);
  auto code = encode(barcode("EAN-8", "96385074").get(), IFF_PNG);
  auto text = vision(receipt, 0);
  ASSERT_TRUE(text);
  std::vector<std::optional<std::string>> got(6);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] { got[i] = i % 2 ? vision(code, 1) : vision(receipt, 0); });
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i], i % 2 ? std::optional<std::string>("96385074") : text) << i;
}

}  // namespace
}  // namespace plumo::recognition
