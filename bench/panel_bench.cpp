// The update panel's cost while idle: its state timer and repaints, as a share of one
// core, beside the same wait without the panel. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/panel_bench [seconds]
// The share while an upload runs joins once the upload core is in.
#include "bench/bench_support.h"
#include "maintenance/maintenance.h"
#include "maintenance/ui/update_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

using namespace zarvox;

namespace {

struct Share {
  double cpu;
  double wall;
  double percent() const { return wall > 0 ? 100.0 * cpu / wall : 0; }
};

// Runs the event loop for `ms` and gives the CPU time it took.
Share runEvents(int ms) {
  QElapsedTimer wall;
  const double cpuBefore = cpuSeconds();
  wall.start();
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  return {cpuSeconds() - cpuBefore, wall.elapsed() / 1000.0};
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  // The first run warms up fonts and styles so neither measurement pays for them.
  runEvents(200);
  const Share baseline = runEvents(seconds * 1000);

  Maintenance maintenance;
  UpdatePanel panel(maintenance);
  panel.show();
  runEvents(200);
  const Share idle = runEvents(seconds * 1000);
  // A busy panel flips its lamp and controls once, then idles the same way.
  maintenance.SetBusy(true);
  const Share busy = runEvents(seconds * 1000);
  maintenance.SetBusy(false);

  std::printf("event loop alone:   %.3f s CPU in %.2f s = %.2f%% of one core\n", baseline.cpu, baseline.wall,
              baseline.percent());
  std::printf("panel shown, idle:  %.3f s CPU in %.2f s = %.2f%% of one core (+%.2f points)\n", idle.cpu, idle.wall,
              idle.percent(), idle.percent() - baseline.percent());
  std::printf("panel shown, busy:  %.3f s CPU in %.2f s = %.2f%% of one core (+%.2f points)\n", busy.cpu, busy.wall,
              busy.percent(), busy.percent() - baseline.percent());
  return 0;
}
