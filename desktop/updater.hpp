// The self-updater: reads the release feed over HTTPS, offers only a newer
// version, downloads the release, verifies its minisign signature (which must
// name the offered version) and replaces the installed executable atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "config/config.hpp"

namespace plumo::desktop {

struct UpdateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The answer of a build made without the key that verifies releases
// (PLUMO_UPDATER_PUBKEY): nothing could be installed, so nothing is fetched.
inline constexpr const char* kUpdatesNotInThisBuild =
    "Updates are not installed by this build. Get new versions from the Plumo Budget website.";

struct UpdaterSettings {
  std::string endpoint;  // HTTPS only
  std::string pubkey;    // empty in a build without the maker's key
  bool require_signed_version = true;
  config::Semver current;
  std::string target = "linux-x86_64";  // the feed's platform key
  std::filesystem::path install_path;   // the executable to replace
  std::string ca_file;                  // extra trust anchors (tests); empty: the system's
};

struct Release {
  std::string version, date, body, url, signature;
};

// Reads a feed document; nullopt when it offers nothing newer than `current`.
// Throws UpdateError on a feed it cannot use.
std::optional<Release> parse_feed(std::string_view text, const config::Semver& current,
                                  std::string_view target);

using Progress = std::function<void(std::uint64_t downloaded, std::optional<std::uint64_t> total)>;

// GET over HTTPS with certificate and host checks; redirects stay on HTTPS.
std::string https_get(const std::string& url, long timeout_ms, const std::string& ca_file,
                      std::size_t max_bytes, const Progress& progress = {});

// Both fail with kUpdatesNotInThisBuild, before any request, without a key.
std::optional<Release> check_for_update(const UpdaterSettings& settings, long timeout_ms);

// Verifies `bytes` against the release's signature; throws UpdateError.
void verify_release(const UpdaterSettings& settings, const Release& release,
                    std::string_view bytes);

// Writes `bytes` beside the installed executable, flushes, and renames it over
// it with the installed file's permission bits.
void replace_executable(const std::filesystem::path& target, std::string_view bytes);

void download_and_install(const UpdaterSettings& settings, const Release& release,
                          const Progress& progress);

// Replaces this process with `program` (argv[0] set to it); returns only on failure.
void exec_program(const std::filesystem::path& program, int argc, char** argv);

}  // namespace plumo::desktop
