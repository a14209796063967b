/*
 * Exercises feed parsing on literal JSON, then the whole update path against a local HTTPS server.
 * The fixture gives each test its own server, key pair and scratch folder with an installed shell
 * script, and publish() sets up a signed release with a feed pointing to it. Tests tell old from
 * new by comparing the script's text. They also count the folder's entries, which shows whether a
 * temporary file was left behind.
 */
#include "desktop/updater.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <vector>
#include <nlohmann/json.hpp>

#include "desktop/testing/https_server.hpp"
#include "desktop/testing/signing.hpp"
#include "desktop/testing/temp_dir.hpp"

namespace plumo::desktop {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Dereferences without a check, so pass only valid versions.
config::Semver v(const char* text) { return *config::parse_semver(text); }

using testing::slurp;

TEST(Feed, OffersOnlyNewerVersions) {
  auto feed = [](const char* version) {
    return json{{"version", version},
                {"notes", "Fixes"},
                {"pub_date", "2026-12-30T10:00:00Z"},
                {"platforms",
                 {{"linux-x86_64", {{"url", "https://example.com/r"}, {"signature", "c2ln"}}}}}}
        .dump();
  };
  auto r = parse_feed(feed("1.0.5"), v("1.0.4"), "linux-x86_64");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->version, "1.0.5");
  EXPECT_EQ(r->body, "Fixes");
  EXPECT_EQ(r->date, "2026-12-30T10:00:00Z");
  EXPECT_EQ(r->url, "https://example.com/r");
  // The leading "v" is gone from the parsed version.
  EXPECT_EQ(parse_feed(feed("v1.1.0"), v("1.0.4"), "linux-x86_64")->version, "1.1.0");
  // A pre-release ranks below its release, and build metadata does not affect the order, so
  // "1.0.4+build.2" is no newer than 1.0.4.
  for (const char* same_or_older : {"1.0.4", "1.0.3", "0.9.9", "1.0.4-rc.1", "1.0.4+build.2"})
    EXPECT_FALSE(parse_feed(feed(same_or_older), v("1.0.4"), "linux-x86_64")) << same_or_older;
  // The same rule seen from the other side: someone on a release candidate is offered the final
  // release.
  EXPECT_TRUE(parse_feed(feed("1.0.4"), v("1.0.4-rc.1"), "linux-x86_64"));

  // All must throw rather than count as "nothing newer". Those naming 1.0.5 pass the version check
  // and fail later: no url, no entry for this system, plain HTTP, and no signature.
  for (
      const char* bad :
      {"{", "[]", R"({"version":5})", R"({"version":"1.0"})", R"({"version":"latest"})",
       R"({"version":"1.0.5"})",
       R"({"version":"1.0.5","platforms":{"darwin-aarch64":{"url":"https://x/","signature":"s"}}})",
       R"({"version":"1.0.5","url":"http://example.com/r","signature":"s"})",
       R"({"version":"1.0.5","url":"https://example.com/r"})"})
    EXPECT_THROW(parse_feed(bad, v("1.0.4"), "linux-x86_64"), UpdateError) << bad;
  // A flat feed without platforms.
  EXPECT_TRUE(parse_feed(R"({"version":"2.0.0","url":"https://example.com/r","signature":"s"})",
                         v("1.0.4"), "linux-x86_64"));
}

// The server is a member, so it is already listening when SetUp() asks for its address and
// certificate.
class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "plumo-update-XXXXXX").string();
    dir = mkdtemp(t.data());
    installed = dir / "plumo-budget";
    // The script writes "old" to the path given as its first argument; the release writes "new".
    // Its mode, 0751, differs from the 0755 fallback, so a lost mode would show.
    std::ofstream(installed) << "#!/bin/sh\necho old > \"$1\"\n";
    ::chmod(installed.c_str(), 0751);
    keys = testing::make_keys();
    settings.endpoint = server.url("/releases/latest.json");
    settings.pubkey = keys.public_base64;
    settings.current = v("1.0.4");
    settings.install_path = installed;
    settings.ca_file = server.ca_file();
  }
  void TearDown() override { fs::remove_all(dir); }

  // The signature file is base64-encoded once more as a whole, the form the feed carries. Calling
  // this again replaces both routes, so a test can change what is on offer.
  void publish(const std::string& version, const std::string& bytes, const std::string& comment) {
    server.route("/release/plumo-budget", bytes);
    std::string sig = testing::base64(testing::sign(keys, bytes, comment));
    server.route("/releases/latest.json",
                 json{{"version", version},
                      {"platforms",
                       {{"linux-x86_64",
                         {{"url", server.url("/release/plumo-budget")}, {"signature", sig}}}}}}
                     .dump());
  }

  testing::HttpsServer server;
  testing::KeyPair keys;
  fs::path dir, installed;
  UpdaterSettings settings;
  const std::string release_bytes = "#!/bin/sh\necho new > \"$1\"\n";
};

TEST_F(Updater, ChecksDownloadsVerifiesAndReplacesTheExecutable) {
  publish("1.0.5", release_bytes, "timestamp:1\tfile:plumo-budget\tversion:1.0.5");
  auto release = check_for_update(settings, 20000);
  ASSERT_TRUE(release);
  EXPECT_EQ(release->version, "1.0.5");
  // Holds the last progress report, which must equal the full size of the release.
  std::uint64_t seen = 0;
  download_and_install(settings, *release,
                       [&](std::uint64_t done, std::optional<std::uint64_t>) { seen = done; });
  EXPECT_EQ(slurp(installed), release_bytes);
  EXPECT_EQ(seen, release_bytes.size());
  struct stat st;
  ASSERT_EQ(::stat(installed.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  // Only the executable remains. This has to be counted before the marker file is created below.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // Restarting runs the installed (new) program.
  fs::path marker = dir / "marker";
  // exec_program() replaces the calling process, so it runs in a child while the test waits for
  // it.
  pid_t child = fork();
  if (child == 0) {
    std::string m = marker.string();
    char* argv[] = {const_cast<char*>("plumo-budget"), m.data(), nullptr};
    exec_program(installed, 2, argv);
    // Reached only if the exec failed. _exit() ends the child without running the test program's
    // exit handlers, and 127 then fails the status check.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(marker), "new\n");
}

TEST_F(Updater, RefusesReleasesThatDoNotVerify) {
  struct Case {
    const char* why;
    std::string comment;
    bool other_key;
    bool damage;
  };
  // Each case breaks one thing and leaves the rest valid. The first two have good signatures and
  // fail only on the version named in the comment.
  const Case cases[] = {
      {"no version in the signature", "timestamp:1\tfile:plumo-budget", false, false},
      {"signed for another version", "timestamp:1\tversion:1.0.6", false, false},
      {"another key", "version:1.0.5", true, false},
      {"damaged download", "version:1.0.5", false, true},
  };
  for (const auto& c : cases) {
    auto signer = c.other_key ? testing::make_keys() : keys;
    std::string sig = testing::base64(testing::sign(signer, release_bytes, c.comment));
    // The extra bytes are added after signing, so the signature no longer matches what is
    // downloaded.
    server.route("/release/plumo-budget", c.damage ? release_bytes + "tampered" : release_bytes);
    // Built by hand rather than read from a feed, so the refusal must come from the install step
    // itself.
    Release r{"1.0.5", "", "", server.url("/release/plumo-budget"), sig};
    try {
      download_and_install(settings, r, {});
      ADD_FAILURE() << c.why << " was installed";
    } catch (const UpdateError& e) {
      EXPECT_STREQ(e.what(), "The update’s signature does not verify, so it was not installed.")
          << c.why;
    }
    // Checked after every case, so a refused release that still touched the file is pinned to its
    // cause.
    EXPECT_EQ(slurp(installed), "#!/bin/sh\necho old > \"$1\"\n") << c.why;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << c.why;
  }
}

// A build without the maker's key offers nothing rather than downloading a
// release it cannot verify and then reporting a bad signature.
TEST_F(Updater, ABuildWithoutAKeySaysSoBeforeAnyRequest) {
  publish("1.0.5", release_bytes, "timestamp:1\tfile:plumo-budget\tversion:1.0.5");
  // Fetched while the key is still set, to have a real release for the install attempt below.
  auto release = check_for_update(settings, 20000);
  ASSERT_TRUE(release);
  settings.pubkey.clear();
  // Nothing is listening any more, so a request would fail differently.
  settings.endpoint = "https://127.0.0.1:1/releases/latest.json";
  release->url = "https://127.0.0.1:1/release/plumo-budget";
  for (const auto& attempt : std::vector<std::function<void()>>{
           [&] { check_for_update(settings, 20000); },
           [&] { download_and_install(settings, *release, {}); }}) {
    try {
      attempt();
      ADD_FAILURE();
    } catch (const UpdateError& e) {
      // The exact text matters: a failed connection would also throw UpdateError, but with the
      // download message.
      EXPECT_STREQ(e.what(), kUpdatesNotInThisBuild);
    }
  }
  EXPECT_EQ(slurp(installed), "#!/bin/sh\necho old > \"$1\"\n");
}

TEST_F(Updater, OnlyHttpsWithCheckedCertificates) {
  publish("1.0.5", release_bytes, "version:1.0.5");
  UpdaterSettings untrusted = settings;
  untrusted.ca_file.clear();  // the test certificate is not trusted by the system
  EXPECT_THROW(check_for_update(untrusted, 5000), UpdateError);
  UpdaterSettings plain = settings;
  // Refused for its scheme, before any connection is tried.
  plain.endpoint = "http://127.0.0.1:1/releases/latest.json";
  EXPECT_THROW(check_for_update(plain, 5000), UpdateError);
  UpdaterSettings missing = settings;
  // The server answers this path with 404, which must become an error and not an empty feed.
  missing.endpoint = server.url("/none.json");
  EXPECT_THROW(check_for_update(missing, 5000), UpdateError);
  // Nothing newer on offer.
  publish("1.0.4", release_bytes, "version:1.0.4");
  // The offered version equals the current one, so the result is empty and nothing is thrown.
  EXPECT_FALSE(check_for_update(settings, 5000));
}

}  // namespace
}  // namespace plumo::desktop
