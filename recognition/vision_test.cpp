// The vision entry's checks, with the images each one needs made on the spot.
#include "recognition/vision.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "recognition/image_file.hpp"
#include "recognition/testdata/images.hpp"
#include "recognition/testdata/receipt_images.hpp"

namespace plumo::recognition {
namespace {

using testdata::base64;
using testdata::blank;
using testdata::encode;
using testdata::vision;
using testdata::vision_text;

std::vector<std::uint8_t> png(const Pix* p) { return encode(p, IFF_PNG); }

TEST(VisionEntry, RefusesBadInput) {
  // The case with its padding left off needs this text to end in =. Were the PNG's length a
  // multiple of three, find would return npos, substr would keep the whole valid text, and nothing
  // would be spoiled.
  std::string blank_png = base64(png(blank(8, 8).get()));
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"one byte over the limit", std::string(kMaxImageText + 1, 'A')},
      {"a line break", blank_png.substr(0, 8) + "\n" + blank_png.substr(8)},
      {"a data URL prefix", "data:image/png;base64," + blank_png},
      {"padding left off", blank_png.substr(0, blank_png.find('='))},
      {"a character outside the alphabet", "-" + blank_png.substr(1)},
      {"padding in the middle", "AA==" + blank_png},
      {"text that is no image", base64({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'})},
      // An HEIF container: read on other systems, not by Leptonica.
      {"HEIC",
       base64({0,   0,   0,   24,  'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0,   0,   0,   0,
               'm', 'i', 'f', '1', 'h', 'e', 'i', 'c', 0,   0,   0,   8,   'm', 'e', 't', 'a'})},
  };
  // Refusal comes before the mode matters, so both modes must give the same answer.
  for (const auto& c : cases)
    for (int mode : {0, 1}) EXPECT_EQ(vision_text(c.text, mode), std::nullopt) << c.name;

  // The sevens are a marker: the calls below that pass this buffer either fail or have an empty
  // result, so the final memcmp shows that none of them wrote to it.
  std::uint8_t out[4] = {7, 7, 7, 7};
  auto raw = [&](const void* in, std::int64_t length, void* o, std::int64_t capacity) {
    return plumo_vision(static_cast<const std::uint8_t*>(in), length, 0,
                        static_cast<std::uint8_t*>(o), capacity);
  };
  EXPECT_EQ(raw(blank_png.data(), 0, out, 4), -1);
  EXPECT_EQ(raw(nullptr, 0, nullptr, 0), -1);
  EXPECT_EQ(raw(nullptr, 16, out, 4), -1);
  EXPECT_EQ(raw(blank_png.data(), -5, out, 4), -1);
  EXPECT_EQ(raw(blank_png.data(), static_cast<std::int64_t>(blank_png.size()), out, -1), -1);
  // A null output is accepted when the capacity is 0. The blank image has no text, so the result
  // is 0 bytes, a success and not -1.
  EXPECT_EQ(raw(blank_png.data(), static_cast<std::int64_t>(blank_png.size()), nullptr, 0), 0);
  EXPECT_EQ(raw(blank_png.data(), static_cast<std::int64_t>(blank_png.size()), out, 0), 0);
  EXPECT_EQ(std::memcmp(out, "\7\7\7\7", 4), 0);
}

TEST(VisionEntry, TakesTheLongestInputAllowed) {
  // A PNG read stops at its end chunk, so zeros after it pad the text to the limit.
  auto bytes = png(blank(4, 4).get());
  // The limit divides by four, and 36,700,160 / 4 * 3 = 27,525,120 bytes is a multiple of three,
  // so the encoding has no padding and lands exactly on the limit.
  bytes.resize(std::size_t(kMaxImageText) / 4 * 3, 0);
  std::string text = base64(bytes);
  ASSERT_EQ(text.size(), std::size_t(kMaxImageText));
  EXPECT_EQ(vision_text(text, 1), "");
}

TEST(VisionEntry, ChecksThePixelSize) {
  // Sizes come from the header; a 1-bit image keeps the big ones small.
  auto sized = [](int w, int h) {
    // pixCreate clears the pixels, and 0 means white at 1 bit, so these images hold nothing to
    // recognise and an accepted one gives an empty string.
    PixPtr p(pixCreate(w, h, 1));
    return png(p.get());
  };
  EXPECT_EQ(vision(sized(3600, 3600), 1), "");
  // One side is a single pixel past the limit while the other stays tiny, which shows that each
  // side is checked by itself and not just the area.
  EXPECT_EQ(vision(sized(3601, 1), 1), std::nullopt);
  EXPECT_EQ(vision(sized(1, 3601), 1), std::nullopt);
  EXPECT_EQ(vision(sized(1, 1), 0), "");
  // A strip at the largest length is read too, in both modes.
  for (int mode : {0, 1}) {
    EXPECT_EQ(vision(sized(3600, 1), mode), "") << mode;
    EXPECT_EQ(vision(sized(2, 3600), mode), "") << mode;
  }
}

TEST(VisionEntry, ABlankImageReadsAsNothingInBothModes) {
  auto jpeg = encode(blank(640, 480).get(), IFF_JFIF_JPEG, 80);
  EXPECT_EQ(vision(jpeg, 0), "");
  EXPECT_EQ(vision(jpeg, 1), "");
  // Only mode 1 selects barcodes, so 7 takes the text path and is not refused as unknown.
  EXPECT_EQ(vision(jpeg, 7), "");
}

TEST(VisionEntry, RefusesFilesOfSeveralImages) {
  // Two TIFF pages.
  Pixa* pages = pixaCreate(2);
  // L_INSERT hands the Pix to the array, which frees it in pixaDestroy. Without release the smart
  // pointer would free it a second time.
  for (int i = 0; i < 2; ++i) pixaAddPix(pages, blank(16, 16).release(), L_INSERT);
  l_uint8* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(pixaWriteMemMultipageTiff(&data, &size, pages), 0);
  pixaDestroy(&pages);
  std::vector<std::uint8_t> tiff(data, data + size);
  lept_free(data);
  // Confirms that both pages are counted, which ties the refusal below to the page count. The
  // single-page TIFF after it shows that the format itself is accepted.
  EXPECT_EQ(read_image_file(tiff)->images, 2);
  EXPECT_EQ(vision(tiff, 0), std::nullopt);
  EXPECT_EQ(vision(encode(blank(16, 16).get(), IFF_TIFF_ZIP), 0), "");

  // A GIF of one 1 × 1 frame, then the same frame twice.
  std::vector<std::uint8_t> head = {'G',  'I', 'F', '8', '9', 'a', 1, 0, 1, 0,
                                    0x80, 0,   0,   255, 255, 255, 0, 0, 0};
  std::vector<std::uint8_t> frame = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0};
  // Header and trailer are written once and only the frame repeats, so the two files differ in
  // nothing but the number of frames.
  auto gif = [&](int frames) {
    auto b = head;
    for (int i = 0; i < frames; ++i) b.insert(b.end(), frame.begin(), frame.end());
    b.push_back(0x3B);
    return b;
  };
  EXPECT_EQ(gif_frame_count(gif(1)), 1);
  EXPECT_EQ(gif_frame_count(gif(2)), 2);
  EXPECT_EQ(vision(gif(1), 0), "");
  EXPECT_EQ(vision(gif(2), 0), std::nullopt);

  // A PNG with an animation control chunk for two frames.
  auto still = png(blank(16, 16).get());
  auto animated = still;
  std::vector<std::uint8_t> actl = {0, 0, 0, 8, 'a', 'c', 'T', 'L', 0, 0,
                                    0, 2, 0, 0, 0,   0,   0,   0,   0, 0};
  // The PNG signature takes 8 bytes and the IHDR chunk 25 (4 length, 4 type, 13 data, 4 checksum),
  // so the new chunk goes in at offset 33.
  animated.insert(animated.begin() + 8 + 25, actl.begin(), actl.end());  // after IHDR
  EXPECT_EQ(png_frame_count(still), 1);
  EXPECT_EQ(png_frame_count(animated), 2);
  EXPECT_EQ(vision(animated, 0), std::nullopt);
}

TEST(VisionEntry, DamagedFilesFailWithoutAWordOnStandardError) {
  PixPtr photo(pixCreate(200, 100, 32));
  pixSetAll(photo.get());
  auto jpeg = encode(photo.get(), IFF_JFIF_JPEG, 80);
  auto huge_jpeg = jpeg;  // 65,535 × 65,535 in the frame header
  // Finds the baseline frame header, FF C0. After the 2-byte marker, 2-byte length and 1-byte
  // precision come height and width, so offsets 5 to 8 are overwritten. The bound i + 8 < size
  // keeps that write inside the vector.
  for (std::size_t i = 2; i + 8 < huge_jpeg.size(); ++i)
    if (huge_jpeg[i] == 0xFF && huge_jpeg[i + 1] == 0xC0) {
      std::fill(huge_jpeg.begin() + long(i) + 5, huge_jpeg.begin() + long(i) + 9, 0xFF);
      break;
    }
  // The vector is taken by value, so the caller's bytes stay whole for the other cases.
  auto cut = [](std::vector<std::uint8_t> b, std::size_t size) {
    b.resize(size);
    return b;
  };
  auto flipped = [](std::vector<std::uint8_t> b) {  // the compressed data damaged
    // Changes 16 bytes from the middle on, so the input needs at least 32. XOR with a nonzero
    // value is certain to alter each of them.
    for (std::size_t i = b.size() / 2; i < b.size() / 2 + 16; ++i) b[i] ^= 0x5A;
    return b;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"a JPEG cut short", cut(jpeg, jpeg.size() / 2)},
      {"a JPEG too large to open", huge_jpeg},
      {"a PNG cut short", cut(png(photo.get()), 100)},
      {"a PNG with damaged data", flipped(png(photo.get()))},
      {"a TIFF cut short", cut(encode(photo.get(), IFF_TIFF_ZIP), 40)},
  };
  for (const auto& c : cases) {
    // Only one capture of standard error can be open at a time, so each round must collect it
    // before the next begins.
    testing::internal::CaptureStderr();
    auto read = vision(c.bytes, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    EXPECT_EQ(read, std::nullopt) << c.name;
  }
}

TEST(VisionEntry, ResultMustFitTheCapacity) {
  auto code = png(testdata::barcode("EAN-13", "4006381333931").get());
  // The 13 digits fit a capacity of 13 exactly, as no terminating zero is written. At 12 the call
  // fails outright; a shortened code is never returned.
  EXPECT_EQ(vision(code, 1, 13), "4006381333931");
  EXPECT_EQ(vision(code, 1, 12), std::nullopt);
  EXPECT_EQ(vision(code, 1, 0), std::nullopt);
}

}  // namespace
}  // namespace plumo::recognition
