/*
 * Paces serial bytes to wire speed: startSend books the send line and returns a Run whose
 * deadlines the caller waits for with sleepUntil, while awaitReceived books the receive line and
 * waits itself.
 */
#include "wire_pacer.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace zarvox::sim {

WirePacer::WirePacer(int baud) : baud_(baud) {}

WirePacer::Clock::duration WirePacer::bytesTime(std::size_t count) const {
  if (baud_ <= 0) return Clock::duration::zero();
  // Whole nanoseconds from the total, so rounding does not accumulate per byte.
  const auto nanos = static_cast<long long>(count) * 10'000'000'000LL / baud_;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanos));
}

WirePacer::Clock::time_point WirePacer::Run::due(std::size_t index) const {
  if (baud_ <= 0) return start_;
  const auto nanos = static_cast<long long>(index + 1) * 10'000'000'000LL / baud_;
  return start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanos));
}

WirePacer::Run WirePacer::startSend(std::size_t count) {
  // A run that starts while an earlier one is still on the line begins at its end, so runs never
  // overlap.
  const auto start = std::max(sendFree_, Clock::now());
  sendFree_ = start + bytesTime(count);
  return Run(start, baud_);
}

void WirePacer::awaitReceived(Clock::time_point readAt) {
  if (!paced()) return;
  receiveFree_ = std::max(receiveFree_, readAt) + bytesTime(1);
  sleepUntil(receiveFree_);
}

void WirePacer::sleepUntil(Clock::time_point deadline) {
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(sinceEpoch.count() / 1'000'000'000LL);
  ts.tv_nsec = static_cast<long>(sinceEpoch.count() % 1'000'000'000LL);
  // steady_clock is CLOCK_MONOTONIC on Linux.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace zarvox::sim
