/*
 * Turns the configuration text and the embedded assets into an AppContext. build_context does the
 * work and throws on a defect; build_context_or_exit runs it on a thread with a fixed stack size
 * and turns a failure into a line on standard error and exit code 101.
 */
#include "app/context.hpp"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

namespace plumo::app {

AppContext build_context(const desktop::AssetTable& assets, std::string_view config_json,
                         std::string_view pubkey) {
  AppContext c;
  c.config = config::parse_config(config_json, pubkey);
  // Assets are looked up with a leading slash that the configured url lacks: index.html is sought
  // as /index.html.
  if (!assets.find("/" + c.config.window.url))
    throw config::ConfigError("the embedded assets hold no " + c.config.window.url);
  c.csp = config::csp_text(c.config, assets.hash_sources());
  // Only the pointer is kept, so the table must outlive the context.
  c.assets = &assets;
  return c;
}

AppContext build_context_or_exit(const desktop::AssetTable& assets, std::string_view config_json,
                                 std::string_view pubkey) {
  struct Job {
    const desktop::AssetTable* assets;
    std::string_view json, key;
    std::optional<AppContext> result;
    std::string error;
  } job{&assets, config_json, pubkey, std::nullopt, {}};

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        pthread_setname_np(pthread_self(), "plumo-context");
        // An exception that left the thread function would end the process through std::terminate,
        // so its text travels back in the job instead.
        try {
          j->result = build_context(*j->assets, j->json, j->key);
        } catch (const std::exception& e) {
          j->error = e.what();
        } catch (...) {
          j->error = "unknown failure";
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(rc) << std::endl;
    std::exit(101);
  }
  // The thread writes into job on this stack frame, so the join must come before result is read.
  pthread_join(thread, nullptr);
  if (!job.result) {
    std::cerr << "creating the application context failed: " << job.error << std::endl;
    std::exit(101);
  }
  return std::move(*job.result);
}

}  // namespace plumo::app
