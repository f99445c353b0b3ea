/*
 * Keeps a sliding window of timed positions and starts over whenever the position drops or is
 * zero; the rate is the first-to-last slope, and the time left divides the remaining count by it.
 */
#include "maintenance/ui/progress_rate.h"

#include <cmath>

namespace zarvox {

void ProgressRate::start(int maximum, qint64 nowMs) {
  Q_UNUSED(nowMs);
  maximum_ = maximum;
  running_ = false;
  samples_.clear();
}

void ProgressRate::note(int position, qint64 nowMs) {
  // A position behind the last one starts a new series from this sample; zero or less only clears.
  if (position <= 0 || (!samples_.empty() && position < samples_.back().position)) {
    running_ = false;
    samples_.clear();
    if (position <= 0) return;
  }
  running_ = true;
  samples_.push_back({nowMs, position});
  // Keep one sample older than the window so the span covers all of it.
  while (samples_.size() > 2 && nowMs - samples_[1].ms >= kWindowMs) samples_.pop_front();
}

std::optional<double> ProgressRate::perSecond() const {
  if (!running_ || samples_.size() < 2) return std::nullopt;
  const qint64 span = samples_.back().ms - samples_.front().ms;
  if (span < kShortestSpanMs) return std::nullopt;
  // For example, 4096 positions over 2000 ms give 2048 per second.
  return double(samples_.back().position - samples_.front().position) * 1000.0 / double(span);
}

std::optional<int> ProgressRate::secondsLeft() const {
  const auto rate = perSecond();
  if (!rate || *rate <= 0) return std::nullopt;
  const int left = std::max(0, maximum_ - samples_.back().position);
  return int(std::ceil(left / *rate));
}

QString ProgressRate::text() const {
  const auto rate = perSecond();
  if (!rate) return {};
  // With maximum 100000, position 4096 and 2048 per second, 95904 are left, giving 47 seconds,
  // shown as "about 0:47 left".
  const auto left = secondsLeft();
  const QString time = left ? QStringLiteral("about %1:%2 left").arg(*left / 60).arg(*left % 60, 2, 10, QLatin1Char('0'))
                            : QStringLiteral("stalled");
  if (maximum_ < kByteCountMaximum) return time;
  return QStringLiteral("%1 kB/s, %2").arg(*rate / 1000.0, 0, 'f', 1).arg(time);
}

}  // namespace zarvox
