/*
 * Runs a nested event loop that a single-shot precise timer quits after ms; zero or less returns
 * at once.
 */
#include "link/base/wait.h"

#include <QEventLoop>
#include <QTimer>

namespace zarvox {

void WaitMs(int ms) {
  if (ms <= 0) return;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(ms);
  loop.exec();
}

}  // namespace zarvox
