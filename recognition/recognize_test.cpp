#include "recognition/recognize.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "recognition/testdata/images.hpp"
#include "recognition/testdata/receipt_images.hpp"
#include "recognition/vision.hpp"

namespace plumo::recognition {
namespace {

using testdata::base64;
using testdata::encode;

// A blocking pool of one thread a job.
void on_a_thread(std::function<void()> job) { std::thread(std::move(job)).detach(); }

std::string message_of(const std::function<void()>& run) {
  try {
    run();
  } catch (const RecognitionError& e) {
    return e.what();
  }
  return "no failure";
}

TEST(RecognizeImage, AnswersWithTheTextOrTheReadingMessage) {
  std::string code = base64(encode(testdata::barcode("EAN-13", "4006381333931").get(), IFF_PNG));
  std::string blank = base64(encode(testdata::blank(32, 32).get(), IFF_JFIF_JPEG));
  EXPECT_EQ(recognize_image(code, true, on_a_thread), "4006381333931");
  EXPECT_EQ(recognize_image(blank, true, on_a_thread), "");
  EXPECT_EQ(recognize_image(blank, false, on_a_thread), "");
  for (std::string bad : {std::string(), std::string(kMaxImageText + 1, 'A'), std::string("AAAA"),
                          "data:image/jpeg;base64," + blank})
    EXPECT_EQ(message_of([&] { recognize_image(bad, false, on_a_thread); }),
              "Could not read this image. Try another photo or enter the details.")
        << bad.substr(0, 30);
}

TEST(RecognizeImage, AJobThatNeverRunsOrCannotStartStopsTheReader) {
  std::string blank = base64(encode(testdata::blank(8, 8).get(), IFF_PNG));
  auto dropped = [](std::function<void()>) {};
  auto refused = [](std::function<void()>) { throw std::runtime_error("pool stopped"); };
  EXPECT_EQ(message_of([&] { recognize_image(blank, false, dropped); }),
            "The local image reader stopped.");
  EXPECT_EQ(message_of([&] { recognize_image(blank, false, refused); }),
            "The local image reader stopped.");
}

TEST(RecognizeImage, RunsTheReaderOnlyOnTheBlockingPool) {
  std::string blank = base64(encode(testdata::blank(8, 8).get(), IFF_PNG));
  auto caller = std::this_thread::get_id();
  std::thread::id ran;
  recognize_image(blank, false, [&](std::function<void()> job) {
    std::thread([&, job = std::move(job)] {
      ran = std::this_thread::get_id();
      job();
    }).detach();
  });
  EXPECT_NE(ran, caller);
}

}  // namespace
}  // namespace plumo::recognition
