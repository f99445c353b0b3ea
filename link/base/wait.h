#pragma once

#include <QElapsedTimer>

namespace zarvox {

// Lets user-interface events (timers, the serial receive pump) run for `ms` milliseconds.
void WaitMs(int ms);

// A point in time on the monotonic millisecond clock: now plus a time-out.
class Deadline {
public:
  explicit Deadline(int ms) : ms_(ms) { clock_.start(); }
  bool passed() const { return clock_.elapsed() > ms_; }
  int remaining() const {
    const qint64 left = ms_ - clock_.elapsed();
    return left > 0 ? static_cast<int>(left) : 0;
  }

private:
  QElapsedTimer clock_;
  qint64 ms_;
};

}  // namespace zarvox
