#pragma once

// The recognize_image command: reads one base64 image through the vision
// entry on a blocking worker and answers with its text or one message.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plumo::recognition {

// A failure of the command; what() is the message the interface shows.
class RecognitionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kUnreadable =
    "Could not read this image. Try another photo or enter the details.";
inline constexpr const char* kReaderStopped = "The local image reader stopped.";
inline constexpr std::size_t kResultCapacity = 262'144;  // 256 KiB

// The recognised text, or nothing when the image cannot be read (the message
// is then kUnreadable). Blocks for as long as recognition takes.
std::optional<std::string> recognize(std::string_view image, bool barcode);

// Starts a job on the pool of blocking workers.
using BlockingSpawn = std::function<void(std::function<void()> job)>;

// Runs `recognize` as a job through `spawn` and waits for it; throws
// RecognitionError with kUnreadable, or kReaderStopped when the job threw or
// was dropped without running.
std::string recognize_image(std::string image, bool barcode, const BlockingSpawn& spawn);

}  // namespace plumo::recognition
