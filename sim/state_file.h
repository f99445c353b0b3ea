#pragma once

#include "activity_log.h"
#include "module_state.h"

#include <QString>
#include <chrono>
#include <cstdint>

namespace zarvox::sim {

// Keeps the module's contents in a file across runs (--state). Saves are debounced:
// a burst of changes is written once, shortly after it ends.
class StateFile {
public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kQuietTime{200};
  // Changes that never pause (a knob turning every few ms) are still saved this often.
  static constexpr std::chrono::milliseconds kLongestDelay{2000};

  StateFile(QString path, ModuleState& state, const ActivityLog& log);

  // A missing file keeps the defaults; a damaged one is reported and ignored.
  void load();
  void saveIfDue(Clock::time_point now);
  void saveNow();

private:
  bool write(const ModuleState::Contents& contents);

  const QString path_;
  ModuleState& state_;
  const ActivityLog& log_;
  std::uint64_t savedRevision_ = 0;
  std::uint64_t seenRevision_ = 0;
  Clock::time_point changedAt_{};
  Clock::time_point unsavedSince_{};
};

}  // namespace zarvox::sim
