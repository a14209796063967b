// Text recognition with Tesseract: English LSTM model, no dictionaries, the
// page read as one block (keeps prices far right of their names on their
// line), text lines in the iterator's order.
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <stdexcept>

#include "recognition/photo_preparation.hpp"
#include "recognition/receipt_reader.hpp"

namespace plumo::recognition::receipt_reader {
namespace {

// Below this Tesseract guesses a resolution and says so on standard error.
constexpr int kLowestResolution = 70;
constexpr int kAssumedResolution = 300;

struct EngineEnd {
  void operator()(tesseract::TessBaseAPI* api) const {
    api->End();
    delete api;
  }
};

std::unique_ptr<tesseract::TessBaseAPI, EngineEnd> start_engine() {
  std::unique_ptr<tesseract::TessBaseAPI, EngineEnd> api(new tesseract::TessBaseAPI());
  // Dictionaries are loaded at start-up only; the debug file takes every
  // message that would go to standard error.
  const std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg", "debug_file"};
  const std::vector<std::string> values = {"0", "0", "/dev/null"};
  if (api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
    throw std::runtime_error("the text engine did not start");
  api->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
  return api;
}

std::string take_text(char* text) {
  std::unique_ptr<char[]> owned(text);
  std::string s = owned ? owned.get() : "";
  // A line ends in the line separator, and the last of a paragraph in the
  // paragraph separator as well.
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

}  // namespace

std::string recognize(const Pix* image) {
  PixPtr page = prepare_photo(image);
  auto api = start_engine();
  api->SetImage(page.get());
  if (pixGetXRes(page.get()) < kLowestResolution) api->SetSourceResolution(kAssumedResolution);
  if (api->Recognize(nullptr) != 0) throw std::runtime_error("text recognition failed");
  double width = pixGetWidth(page.get()), height = pixGetHeight(page.get());
  std::vector<Fragment> fragments;
  std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
  if (it) {
    do {
      int left = 0, top = 0, right = 0, bottom = 0;
      if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) continue;
      Fragment f;
      f.bounds = {left / width, (height - bottom) / height, (right - left) / width,
                  (bottom - top) / height};
      f.value = take_text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
      fragments.push_back(std::move(f));
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  return lines(std::move(fragments));
}

}  // namespace plumo::recognition::receipt_reader
