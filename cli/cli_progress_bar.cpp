/*
 * Draws progress as one line on stderr that keeps being rewritten, when stderr is a terminal and
 * progress is wanted, and otherwise leaves progress to CliPanelOutput's tenth-step lines.
 * setProgressMaximum starts a new pass. setProgress records the position, restarts the rate clock
 * when the position falls back, and redraws at most every kRedrawMs. addMessage and the destructor
 * erase the bar first, so printed lines never land on its tail.
 */
#include "cli/cli_progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// The bar counts positions in blocks of this size: a maximum of 8191 gives (8191 + 4096) / 4096 =
// 2 blocks.
constexpr int kBlockSize = 4096;
constexpr qint64 kRedrawMs = 100;

// Rounds to whole seconds and prints minutes:seconds, zero-padded: 125.6 seconds becomes 126,
// which prints as "2:06".
QString duration(double seconds) {
  const int s = static_cast<int>(seconds + 0.5);
  return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Both conditions are needed: the carriage return and erase codes only work on a terminal, and -q
// or no wish for progress leaves the base class to decide.
CliProgressBar::CliProgressBar() : terminal_(::isatty(fileno(stderr)) == 1 && cliOptions().progress) {}

CliProgressBar::~CliProgressBar() { clear(); }

void CliProgressBar::addMessage(const QString& line) {
  clear();
  CliPanelOutput::addMessage(line);
}

void CliProgressBar::setProgressMaximum(int maximum) {
  CliPanelOutput::setProgressMaximum(maximum);
  maximum_ = maximum;
  startPosition_ = -1;
}

void CliProgressBar::setProgress(int position) {
  // Asked for with --progress into a pipe or a file: lines that stay readable there.
  if (!terminal_) return CliPanelOutput::setProgress(position);
  // A zero or negative position ends the pass: the bar is wiped, and the next positive position
  // starts the rate count again.
  if (position <= 0) {
    clear();
    startPosition_ = -1;
    return;
  }
  // A position that goes back starts a new pass (the read-back after an upload).
  if (startPosition_ < 0 || position < position_) {
    startPosition_ = position;
    sinceStart_.start();
  }
  position_ = position;
  // The first draw after a clear always happens, because shown_ is false then.
  if (shown_ && sinceDrawn_.isValid() && sinceDrawn_.elapsed() < kRedrawMs) return;
  draw();
}

void CliProgressBar::draw() {
  const int total = std::max(1, (maximum_ + kBlockSize) / kBlockSize);
  const int done = std::min(total, position_ / kBlockSize);
  constexpr int kWidth = 30;
  const int filled = kWidth * done / total;
  const double seconds = sinceStart_.elapsed() / 1000.0;
  const double rate = seconds > 0 ? (position_ - startPosition_) / seconds : 0;
  // Assumes the current rate holds. For a maximum of 10000, a position of 4000 and 2000 B/s, the
  // time left is 6001 / 2000 ≈ 3 s, shown as "0:03"; before any rate exists it shows "-:--".
  const QString left = rate > 0 ? duration(std::max(0, maximum_ + 1 - position_) / rate) : QStringLiteral("-:--");
  const QString line = QStringLiteral("[%1%2] %3/%4 blocks  %5 B/s  %6 left")
                           .arg(QString(filled, u'#'), QString(kWidth - filled, u' '))
                           .arg(done)
                           .arg(total)
                           .arg(static_cast<qint64>(rate))
                           .arg(left);
  // The carriage return goes back to the start of the line, and ESC[K erases whatever is left of a
  // longer earlier line.
  std::fprintf(stderr, "\r%s\033[K", line.toLocal8Bit().constData());
  std::fflush(stderr);
  shown_ = true;
  sinceDrawn_.start();
}

void CliProgressBar::clear() {
  if (!shown_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  shown_ = false;
}
