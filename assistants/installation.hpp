#pragma once

// Installing the connector for one client and taking it away again: the
// script, the configuration entry, the summary and the grant, in that order,
// so that an entry never points to a missing script and the grant comes last.
// Each client's state lives only in these files; status derives it afresh.
// Forgetting the linked ledger withdraws every read and edit grant first.

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "assistants/clients.hpp"
#include "assistants/grant.hpp"

namespace plumo::assistants {

struct Status {
  Client client;
  bool detected = false;
  bool managed = false;  // the entry exists, or a grant file does
  bool blocked = false;  // the configuration cannot be managed safely now
  std::optional<Mode> mode;
  std::optional<std::string> issue;
};

// The one lock of connecting, disconnecting and forgetting: only ever tried.
// An operation that ends with an unexpected failure leaves it broken, which
// counts as held until the application restarts.
class OperationLock {
 public:
  // Runs `body` holding the lock, or fails with SETTINGS_CHANGED when it is
  // held or broken. Messages pass through and release it; anything else
  // breaks it and reaches the caller as CONNECTOR_NOT_SAVED.
  void run(const std::function<void()>& body);

 private:
  enum State { kFree, kHeld, kBroken };
  std::atomic<int> state_{kFree};
};

// The summary snapshot text's size limit.
inline constexpr std::size_t kSummaryLimit = 524288;

// Installs or refreshes the connector for `setup.client`. The caller found and
// checked Node, checked the linked file in read and edit mode, and holds the lock.
void connect(const Setup& setup, std::string_view script, const std::string& node, Mode mode,
             const std::filesystem::path& file, const std::optional<std::string>& summary);

// The client's state; never fails and writes nothing.
Status status(const Setup& setup, std::string_view script);

// Removes the grant, summary and script, then the entry. The caller holds the lock.
void disconnect(const Setup& setup);

// Forgets the linked ledger ("linked-ledger.json" in places.app_config), then
// withdraws every grant that is not a summary grant and disconnects its client.
void forget_ledger(const Places& places, OperationLock& lock);

}  // namespace plumo::assistants
