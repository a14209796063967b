/*
 * Offers the page an update check and an installation as two bridge services. Both do their slow
 * work on the pool and answer through the reply, turning exceptions into failures. They share the
 * offered release, guarded by the mutex: a completed check stores it, and an installation must
 * name its version. Progress goes back to the main thread before it is emitted.
 */
#include "app/updater_services.hpp"

#include <chrono>
#include <memory>

namespace plumo::app {
namespace {

using desktop::Reply;
using nlohmann::json;

std::filesystem::path self_executable() {
  std::error_code ec;
  // On Linux this link names the running executable. An error gives an empty path, not an
  // exception.
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

}  // namespace

UpdaterServices::UpdaterServices(const config::AppConfig& config, desktop::TaskPool& pool,
                                 Emit emit)
    : pool_(pool), emit_(std::move(emit)) {
  // The first endpoint is the one used, so the configuration must list at least one.
  settings_.endpoint = config.updater.endpoints.front();
  settings_.pubkey = config.updater.pubkey;
  settings_.require_signed_version = config.updater.require_signed_version;
  settings_.current = config.version;
  // Read at start-up, since the link's text changes once the running file has been replaced.
  settings_.install_path = self_executable();
}

void UpdaterServices::add_to(desktop::Bridge& bridge) {
  bridge.add_service("plugin:updater|check", [this](const json& args, Reply reply) {
    long timeout = 20000;
    if (args.is_object() && args.contains("timeout") && args["timeout"].is_number()) {
      // The fraction is cut off before the test: 1500.7 becomes 1500, while 0.5 becomes 0 and
      // falls back to 20000, as negative values do.
      timeout = static_cast<long>(args["timeout"].get<double>());
      if (timeout <= 0) timeout = 20000;
    }
    pool_.spawn([this, timeout, reply] {
      try {
        auto release = desktop::check_for_update(settings_, timeout);
        {
          // Locked for the assignment alone, so the request does not hold up an installation call.
          // A check that finds nothing clears the earlier offer.
          std::lock_guard lock(mutex_);
          offered_ = release;
        }
        // Null tells the page that there is no update.
        if (!release) return reply.ok(nullptr);
        json out = {{"version", release->version}, {"currentVersion", settings_.current.text()}};
        if (!release->date.empty()) out["date"] = release->date;
        if (!release->body.empty()) out["body"] = release->body;
        reply.ok(out);
      } catch (const std::exception& e) {
        reply.fail(e.what());
      }
    });
  });
  bridge.add_service("plugin:updater|download_and_install", [this](const json& args,
                                                                    Reply reply) {
    if (!args.is_object() || !args.contains("version") || !args["version"].is_string())
      return reply.fail("The version is missing.");
    std::string version = args["version"].get<std::string>();
    std::optional<desktop::Release> release;
    {
      std::lock_guard lock(mutex_);
      // Works on a copy, so a later check cannot change the release while it is being installed.
      release = offered_;
    }
    // If the last check offered 1.3.0, a request for 1.2.0 is refused, as is one made before any
    // check.
    if (!release || release->version != version)
      return reply.fail("Check for updates again before installing.");
    pool_.spawn([this, release = *release, reply] {
      try {
        // Starts at the clock's epoch, so the first report is not held back. It is shared so that
        // copies of the callback see the same time.
        auto last = std::make_shared<std::chrono::steady_clock::time_point>();
        desktop::download_and_install(
            settings_, release, [this, last](std::uint64_t done, std::optional<std::uint64_t> total) {
              auto now = std::chrono::steady_clock::now();
              // At most one report per 100 ms, except at the end: 40 ms after the last one, 500 of
              // 1000 bytes is skipped but 1000 of 1000 is sent. With an unknown total, the time
              // limit alone decides.
              if (now - *last < std::chrono::milliseconds(100) && (!total || done < *total)) return;
              *last = now;
              json payload = {{"downloaded", done}, {"total", total ? json(*total) : json(nullptr)}};
              // The callback may run on a worker, while emitting reaches the web view, which
              // belongs to the main thread.
              desktop::run_on_main([this, payload] { emit_("updater-progress", payload); });
            });
        reply.ok(nullptr);
      } catch (const std::exception& e) {
        reply.fail(e.what());
      }
    });
  });
}

}  // namespace plumo::app
