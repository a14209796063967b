/*
 * Takes an update from feed to installed file. check_for_update() fetches the feed and lets
 * parse_feed() decide whether it offers something newer; the resulting Release goes to
 * download_and_install(), which fetches the bytes, verifies them and only then replaces the
 * executable. Both fetches go through https_get(), which holds the whole body in memory up to a
 * limit set by the caller. Failures are thrown as UpdateError, whereas exec_program() simply
 * returns if the new program cannot be started.
 */
#include "desktop/updater.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <vector>

#include "desktop/minisign.hpp"
#include "fileio/atomic_replace.hpp"

namespace plumo::desktop {
namespace {

constexpr const char* kDownloadFailed =
    "The update could not be downloaded. Try again when you’re online.";
constexpr const char* kNotVerified =
    "The update’s signature does not verify, so it was not installed.";
constexpr const char* kNotInstalled =
    "The update could not be installed. Check that the program’s folder is writable.";

// State that libcurl hands back to both callbacks through their user pointer. It lives on the
// stack of https_get(), which outlasts the transfer.
struct Transfer {
  std::string body;
  std::size_t max_bytes;
  const Progress* progress;
  bool too_large = false;
};

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  // Returning fewer bytes than were offered makes libcurl abort the transfer. With a limit of
  // 1,048,576 and 1,048,000 bytes held, a chunk of 1,000 is refused whole; one of 576 still fits.
  if (t->body.size() + n > t->max_bytes) {
    t->too_large = true;
    return 0;
  }
  t->body.append(data, n);
  return n;
}

int on_progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // Skips calls made before any data has arrived. A total of zero means the size is not known and
  // is passed on as nullopt.
  if (t->progress && *t->progress && now > 0)
    (*t->progress)(
        static_cast<std::uint64_t>(now),
        total > 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(total)) : std::nullopt);
  // Any other value would abort the transfer.
  return 0;
}

}  // namespace

std::optional<Release> parse_feed(std::string_view text, const config::Semver& current,
                                  std::string_view target) {
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an object and
  // so fails the next check.
  auto feed = nlohmann::json::parse(text, nullptr, false);
  if (!feed.is_object() || !feed.contains("version") || !feed["version"].is_string())
    throw UpdateError("The release feed is not readable.");
  std::string version = feed["version"].get<std::string>();
  std::string_view bare = version;
  // One leading "v" is accepted, and the version kept is the parsed form: "v1.1.0" becomes
  // "1.1.0". verify_release() later looks for that form in the signed comment.
  if (!bare.empty() && bare[0] == 'v') bare.remove_prefix(1);
  auto offered = config::parse_semver(bare);
  if (!offered) throw UpdateError("The release feed names no valid version.");
  // This comes before the download fields are examined, so a feed with nothing newer is not
  // rejected for lacking them.
  if (config::compare(*offered, current) <= 0) return std::nullopt;

  Release r;
  r.version = offered->text();
  // Date and notes are optional: a missing or non-string value becomes an empty string.
  auto text_of = [&](const char* key) {
    return feed.contains(key) && feed[key].is_string() ? feed[key].get<std::string>()
                                                       : std::string();
  };
  r.date = text_of("pub_date");
  r.body = text_of("notes");
  // A feed without "platforms" carries url and signature at its top level. Once "platforms" is
  // present, it must list the target; there is no falling back to the top level.
  const nlohmann::json* entry = &feed;
  if (feed.contains("platforms")) {
    const auto& platforms = feed["platforms"];
    if (!platforms.is_object() || !platforms.contains(target))
      throw UpdateError("The release feed has no release for this system.");
    entry = &platforms[std::string(target)];
  }
  if (!entry->is_object() || !entry->contains("url") || !(*entry)["url"].is_string() ||
      !entry->contains("signature") || !(*entry)["signature"].is_string())
    throw UpdateError("The release feed is not readable.");
  r.url = (*entry)["url"].get<std::string>();
  r.signature = (*entry)["signature"].get<std::string>();
  if (r.url.rfind("https://", 0) != 0) throw UpdateError("The release is not offered over HTTPS.");
  return r;
}

std::string https_get(const std::string& url, long timeout_ms, const std::string& ca_file,
                      std::size_t max_bytes, const Progress& progress) {
  if (url.rfind("https://", 0) != 0) throw UpdateError("Updates are fetched over HTTPS only.");
  // libcurl's global setup runs once per process, on the first call, and its outcome is
  // remembered. If it failed, each later call fails too.
  static const bool global = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  CURL* curl = global ? curl_easy_init() : nullptr;
  if (!curl) throw UpdateError(kDownloadFailed);
  Transfer t{{}, max_bytes, &progress};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
  // Turns HTTP statuses of 400 and above into errors, so an error page is never returned as a feed
  // or a release.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Zero sets no overall limit, as for release downloads. The connect and stall limits below still
  // apply.
  if (timeout_ms > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 20000L);
  // A download that stalls for a minute is given up rather than left hanging.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "PlumoBudget-Updater");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, progress ? 0L : 1L);
  CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) throw UpdateError(kDownloadFailed);
  return std::move(t.body);
}

std::optional<Release> check_for_update(const UpdaterSettings& s, long timeout_ms) {
  if (s.pubkey.empty()) throw UpdateError(kUpdatesNotInThisBuild);
  // The feed may take at most 1 MiB; a release gets 1 GiB.
  std::string feed = https_get(s.endpoint, timeout_ms, s.ca_file, 1 << 20);
  return parse_feed(feed, s.current, s.target);
}

void verify_release(const UpdaterSettings& s, const Release& release, std::string_view bytes) {
  auto key = parse_public_key(s.pubkey);
  if (!key) throw UpdateError(kNotVerified);
  try {
    std::string comment = verify_signature(*key, release.signature, bytes);
    // The signature alone proves only who signed the bytes. Matching the version in the trusted
    // comment stops an older signed release from being offered under a newer number.
    if (s.require_signed_version && !comment_names_version(comment, release.version))
      throw UpdateError(kNotVerified);
  } catch (const SignatureError&) {
    throw UpdateError(kNotVerified);
  }
}

void replace_executable(const std::filesystem::path& target, std::string_view bytes) {
  fileio::ReplaceOptions options;
  options.mode = 0755;
  struct stat st;
  // Keeps the installed file's mode, such as 0751; 0755 applies only when the file cannot be
  // examined.
  if (::stat(target.c_str(), &st) == 0) options.mode = st.st_mode & 07777;
  try {
    fileio::replace_file(target.native(), bytes, options);
  } catch (const fileio::ReplaceError&) {
    throw UpdateError(kNotInstalled);
  }
}

void download_and_install(const UpdaterSettings& s, const Release& release,
                          const Progress& progress) {
  if (s.pubkey.empty()) throw UpdateError(kUpdatesNotInThisBuild);
  std::string bytes = https_get(release.url, 0, s.ca_file, std::size_t{1} << 30, progress);
  // Nothing is written where it could run before the signature checks out.
  verify_release(s, release, bytes);
  replace_executable(s.install_path, bytes);
}

void exec_program(const std::filesystem::path& program, int argc, char** argv) {
  // execv() needs a null-terminated array. Arguments {"old", "x"} become {path, "x", null}.
  std::vector<char*> args;
  std::string path = program.string();
  args.push_back(path.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  ::execv(path.c_str(), args.data());
}

}  // namespace plumo::desktop
