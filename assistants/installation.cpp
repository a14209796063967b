#include "assistants/installation.hpp"

#include <nlohmann/json.hpp>

#include "assistants/config_entry.hpp"
#include "assistants/guarded_files.hpp"
#include "assistants/messages.hpp"
#include "assistants/utf8.hpp"
#include "ledger/commands.hpp"
#include "ledger/linked_file.hpp"

namespace plumo::assistants {
namespace {

constexpr std::string_view kSummaryFormat = "plumobudget.summary.v1";

bool ends_in_csv(const std::filesystem::path& file) {
  std::string text = displayable(file.native());
  if (text.size() < 4) return false;
  for (auto& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text.compare(text.size() - 4, 4, ".csv") == 0;
}

void check_summary(const Setup& setup, const std::filesystem::path& file,
                   const std::optional<std::string>& summary) {
  if (!summary) fail(messages::connector_not_saved);
  if (file != setup.summary_path()) fail(messages::summary_invalid);
  if (summary->size() > kSummaryLimit) fail(messages::summary_invalid);
  nlohmann::json value;
  // A byte-order mark makes no JSON text, though the parser would skip it.
  if (summary->rfind("\xef\xbb\xbf", 0) == 0) fail(messages::connector_not_saved);
  try {
    value = nlohmann::json::parse(*summary);
  } catch (const nlohmann::json::exception&) {
    fail(messages::connector_not_saved);
  }
  if (!value.is_object() || !value.contains("format") || value["format"] != kSummaryFormat)
    fail(messages::summary_invalid);
}

}  // namespace

void OperationLock::run(const std::function<void()>& body) {
  int expected = kFree;
  if (!state_.compare_exchange_strong(expected, kHeld)) fail(messages::settings_changed);
  try {
    body();
  } catch (const AssistantError&) {
    state_ = kFree;
    throw;
  } catch (const ledger::LedgerError&) {
    state_ = kFree;
    throw;
  } catch (...) {
    state_ = kBroken;
    fail(messages::connector_not_saved);
  }
  state_ = kFree;
}

void connect(const Setup& setup, std::string_view script, const std::string& node, Mode mode,
             const std::filesystem::path& file, const std::optional<std::string>& summary) {
  const GuardedFiles files(setup.home);
  // Reading and checking first: a failure here leaves everything as it was.
  const auto current = files.contents(setup.config);
  const Patched patched = patch(setup.client, current, setup.script_path().native(), node);
  if (mode == Mode::summary) {
    check_summary(setup, file, summary);
  } else if (!file.is_absolute() || !ends_in_csv(file)) {
    fail(messages::connector_not_saved);
  }
  const auto earlier_bytes = files.contents(setup.grant_path());
  const auto earlier = earlier_bytes ? read_grant(*earlier_bytes) : std::nullopt;
  // The same access keeps its generation, so a running connector keeps serving.
  const bool same = earlier && patched.existed && earlier->mode == mode &&
                    std::filesystem::path(earlier->file) == file;
  if (!is_utf8(file.native())) fail(messages::connector_not_saved);
  const std::string grant =
      grant_text({mode, file.native(), same ? earlier->generation : new_generation()});
  if (grant.size() > kGrantLimit) fail(messages::path_too_long);

  // The script before the entry that points to it; the grant last.
  files.store(setup.script_path(), script);
  if (!(patched.existed && current && patched.text == *current))
    files.replace(setup.config, current, patched.text);
  if (mode == Mode::summary) {
    files.store(setup.summary_path(), *summary);
  } else {
    files.discard(setup.summary_path());
  }
  files.store(setup.grant_path(), grant);
}

Status status(const Setup& setup, std::string_view script) {
  const GuardedFiles files(setup.home);
  Status out{setup.client, setup.detected, false, false, std::nullopt, std::nullopt};
  std::optional<std::string> grant;
  try {
    grant = files.contents(setup.grant_path());
  } catch (const AssistantError&) {
  }
  bool existed = false;
  try {
    const auto current = files.contents(setup.config);
    existed = patch(setup.client, current, setup.script_path().native(), std::nullopt).existed;
  } catch (const AssistantError& e) {
    out.blocked = true;
    out.issue = e.what();
    out.managed = grant.has_value();
    return out;
  }
  out.managed = existed || grant;
  if (existed && grant)
    if (auto g = read_grant(*grant)) out.mode = g->mode;
  if (out.managed) {
    bool current_script = false;
    if (out.mode) {
      try {
        auto installed = files.contents(setup.script_path());
        current_script = installed && *installed == script;
      } catch (const AssistantError&) {
      }
    }
    if (!current_script) out.issue = messages::connector_outdated;
  }
  return out;
}

void disconnect(const Setup& setup) {
  const GuardedFiles files(setup.home);
  // The grant first: access ends even when the rest fails.
  files.discard(setup.grant_path());
  files.discard(setup.summary_path());
  files.discard(setup.script_path());
  const auto current = files.contents(setup.config);
  const Patched patched = patch(setup.client, current, setup.script_path().native(), std::nullopt);
  if (patched.existed) files.replace(setup.config, current, patched.text);
}

void forget_ledger(const Places& places, OperationLock& lock) {
  lock.run([&] {
    ledger::forget_link(places.app_config);
    std::optional<std::string> failure;
    for (Client client : kClients) {
      try {
        const Setup setup = client_setup(client, places);
        const GuardedFiles files(setup.home);
        const auto bytes = files.contents(setup.grant_path());
        if (!bytes) continue;
        // A summary grant does not reach the linked file and stays.
        const auto grant = read_grant(*bytes);
        if (grant && grant->mode == Mode::summary) continue;
        files.discard(setup.grant_path());
        try {
          disconnect(setup);
        } catch (const AssistantError&) {
          // The access is withdrawn; the rest of the removal is not reported.
        }
      } catch (const AssistantError& e) {
        failure = e.what();
      }
    }
    if (failure) throw AssistantError(*failure);
  });
}

}  // namespace plumo::assistants
