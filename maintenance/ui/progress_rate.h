#pragma once

#include <QString>
#include <QtGlobal>
#include <deque>
#include <optional>

namespace zarvox {

// Rate and time left of a running transfer, from the progress positions the operation
// reports and when it reported them. No widgets: the panel shows its text.
class ProgressRate {
public:
  // Bars at least this long count bytes: the smallest upload (FIR coefficients) has 2048;
  // scripts and backups count lines and records, far fewer.
  static constexpr int kByteCountMaximum = 2047;
  // The rate is taken over the positions of the last few seconds, so a stall shows soon.
  static constexpr qint64 kWindowMs = 5000;
  // Shorter spans give too jumpy a rate to show.
  static constexpr qint64 kShortestSpanMs = 500;

  // A new bar: forgets the earlier transfer.
  void start(int maximum, qint64 nowMs);
  // A position reported at nowMs. Position 0, or one behind the last, ends the transfer.
  void note(int position, qint64 nowMs);

  bool running() const { return running_; }
  // Positions per second; none until the positions span kShortestSpanMs.
  std::optional<double> perSecond() const;
  std::optional<int> secondsLeft() const;
  // "12.3 kB/s, about 0:42 left" for bytes, "about 0:42 left" for other counts; empty while
  // nothing runs or the rate is not known yet.
  QString text() const;

private:
  struct Sample {
    qint64 ms;
    int position;
  };
  int maximum_ = 0;
  bool running_ = false;
  std::deque<Sample> samples_;
};

}  // namespace zarvox
