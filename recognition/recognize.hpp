#pragma once

// The recognize_image command: reads one base64 image through the vision
// entry on a blocking worker and answers with its text or one message. The
// caller's thread only starts the job.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plumo::recognition {

inline constexpr const char* kUnreadable =
    "Could not read this image. Try another photo or enter the details.";
inline constexpr const char* kReaderStopped = "The local image reader stopped.";
inline constexpr std::size_t kResultCapacity = 262'144;  // 256 KiB

// The recognised text, or nothing when the image cannot be read (the message
// is then kUnreadable). Blocks for as long as recognition takes.
std::optional<std::string> recognize(std::string_view image, bool barcode);

// Starts a job on the pool of blocking workers.
using BlockingSpawn = std::function<void(std::function<void()> job)>;
// Gets the text (ok) or the failure message; called once, from the job's thread
// or, when the job cannot start, from the caller's.
using Answer = std::function<void(bool ok, std::string text)>;

// Runs `recognize` as a job through `spawn` and answers when it ends: the text,
// kUnreadable, or kReaderStopped when the job threw, could not start or was
// dropped without running.
void recognize_image(std::string image, bool barcode, const BlockingSpawn& spawn, Answer answer);

}  // namespace plumo::recognition
