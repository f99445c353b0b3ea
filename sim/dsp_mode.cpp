/*
 * Requests only set times under mutex_. due, called from the tick, turns those times into
 * ClosePorts and OpenPorts steps, and portsClosed_ records which step was last given.
 */
#include "dsp_mode.h"

namespace zarvox::sim {

void DspMode::requestDfu() {
  std::lock_guard lock(mutex_);
  inDfu_ = true;
  closeAt_ = Clock::now() + kAnswerFirst;
  // Example: with returnAfterMs_ 2000, a request at t closes the ports at t+50 ms and opens them
  // at t+2050 ms.
  openAt_ = returnAfterMs_ < 0 ? Clock::time_point::max() : closeAt_ + std::chrono::milliseconds(returnAfterMs_);
}

void DspMode::requestMidi() {
  std::lock_guard lock(mutex_);
  inDfu_ = false;
  openAt_ = Clock::now();
}

DspMode::Step DspMode::due(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (inDfu_ && now >= openAt_) inDfu_ = false;
  if (inDfu_ && !portsClosed_ && now >= closeAt_) {
    portsClosed_ = true;
    return Step::ClosePorts;
  }
  if (!inDfu_ && portsClosed_) {
    portsClosed_ = false;
    return Step::OpenPorts;
  }
  return Step::None;
}

void DspMode::rebooted() {
  std::lock_guard lock(mutex_);
  inDfu_ = false;
  portsClosed_ = false;
  openAt_ = Clock::time_point::max();
}

}  // namespace zarvox::sim
