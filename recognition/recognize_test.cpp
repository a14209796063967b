/*
 * Runs recognize_image with pools that execute the job on a thread, discard it, throw, or hold it
 * until the test releases it. Most tests turn the callback into a blocking call through a promise,
 * so text and failure message can be compared as one string.
 */
#include "recognition/recognize.hpp"

#include <gtest/gtest.h>

#include <future>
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

// The answer: the text, or "failed: " and the message.
std::string answer_of(std::string image, bool barcode, const BlockingSpawn& spawn) {
  // The promise is move-only while the callback must be copyable, so copies of the callback share
  // it.
  auto answer = std::make_shared<std::promise<std::string>>();
  auto got = answer->get_future();
  recognize_image(std::move(image), barcode, spawn, [answer](bool ok, std::string text) {
    answer->set_value(ok ? text : "failed: " + text);
  });
  // Blocks until the callback has run; this function still holds the promise, so a missing answer
  // would hang here instead of raising a broken promise.
  return got.get();
}

TEST(RecognizeImage, AnswersWithTheTextOrTheReadingMessage) {
  std::string code = base64(encode(testdata::barcode("EAN-13", "4006381333931").get(), IFF_PNG));
  std::string blank = base64(encode(testdata::blank(32, 32).get(), IFF_JFIF_JPEG));
  EXPECT_EQ(answer_of(code, true, on_a_thread), "4006381333931");
  // A blank picture is a successful read with no text, so the "failed: " prefix must be absent.
  EXPECT_EQ(answer_of(blank, true, on_a_thread), "");
  EXPECT_EQ(answer_of(blank, false, on_a_thread), "");
  // The empty and the over-long text are refused before the vision entry is called; "AAAA" is
  // valid base64 for three zero bytes, which are no image.
  for (std::string bad : {std::string(), std::string(kMaxImageText + 1, 'A'), std::string("AAAA"),
                          "data:image/jpeg;base64," + blank})
    EXPECT_EQ(answer_of(bad, false, on_a_thread),
              "failed: Could not read this image. Try another photo or enter the details.")
        << bad.substr(0, 30);
}

TEST(RecognizeImage, AJobThatNeverRunsOrCannotStartStopsTheReader) {
  std::string blank = base64(encode(testdata::blank(8, 8).get(), IFF_PNG));
  // The parameter is destroyed unrun when the lambda returns, and that destruction delivers the
  // answer.
  auto dropped = [](std::function<void()>) {};
  auto refused = [](std::function<void()>) { throw std::runtime_error("pool stopped"); };
  EXPECT_EQ(answer_of(blank, false, dropped), "failed: The local image reader stopped.");
  EXPECT_EQ(answer_of(blank, false, refused), "failed: The local image reader stopped.");
}

TEST(RecognizeImage, ReadsOnTheBlockingPoolAndReturnsAtOnce) {
  std::string blank = base64(encode(testdata::blank(8, 8).get(), IFF_PNG));
  std::function<void()> held;
  std::string answer = "none";
  recognize_image(
      blank, false, [&](std::function<void()> job) { held = std::move(job); },
      [&](bool, std::string text) { answer = text; });
  EXPECT_EQ(answer, "none");  // nothing read on the calling thread
  // join() makes the worker's write to `answer` visible to the check that follows, and keeps the
  // captured locals alive until the job is done.
  std::thread(std::move(held)).join();
  EXPECT_EQ(answer, "");
}

}  // namespace
}  // namespace plumo::recognition
