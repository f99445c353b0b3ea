#pragma once

#include <chrono>
#include <cstddef>

namespace zarvox::sim {

// Gives bytes the time they take on a serial wire (10 bits each: start, 8 data, stop).
// Deadlines are absolute and counted from the start of a run of bytes, so sleep
// overshoot never adds up. With baud 0 nothing waits.
class WirePacer {
public:
  using Clock = std::chrono::steady_clock;

  explicit WirePacer(int baud);
  bool paced() const { return baud_ > 0; }

  // A run of bytes sent back to back: byte i has fully left the module at due(i).
  class Run {
  public:
    Clock::time_point due(std::size_t index) const;

  private:
    friend class WirePacer;
    Run(Clock::time_point start, int baud) : start_(start), baud_(baud) {}
    Clock::time_point start_;
    int baud_;
  };
  // Starts when the line is free (now, or when the previous run ends).
  Run startSend(std::size_t count);

  // Waits until a byte that was readable at `readAt` has also had its wire time
  // after the byte before it.
  void awaitReceived(Clock::time_point readAt);

  static void sleepUntil(Clock::time_point deadline);

private:
  Clock::duration bytesTime(std::size_t count) const;

  const int baud_;
  Clock::time_point sendFree_{};
  Clock::time_point receiveFree_{};
};

}  // namespace zarvox::sim
