// Reads the EEPROM image and four 128-value frames from the simulator on a wire paced
// at 57600 baud, and prints the wall time as a ratio to the time the exchanged bytes
// need on the wire, and the CPU time this process used as a share of the wall time.
#include "bench/bench_support.h"
#include "bench/counting_chip.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/serial/serial_frames.h"
#include "link/serial/serial_line.h"
#include "tests/support/sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace zarvox;

namespace {

struct Run {
  double wall = 0, cpu = 0;
  qint64 bytes = 0;
  bool ok = false;
};

Run runOnce(const zarvox::test::SimProcess& sim) {
  CountingChip* counter = nullptr;
  countSerialBytes(counter);
  qputenv("ZARVOX_SERIAL_PORTS", sim.linkPath().toLocal8Bit());
  RefreshFtdiDevices();
  Run r;
  if (linkState().FtdiDevices.empty() || !OpenFtdiDevice(0)) return r;
  SetLineSpeed(57600);
  if (!SyncPrompt()) return r;
  counter->bytesRead = counter->bytesWritten = 0;

  QElapsedTimer wall;
  const double cpu0 = cpuSeconds();
  wall.start();
  r.ok = ReceiveDataFlashBlock(QStringLiteral("8701=0"), 4096);
  for (int i = 0; i < 4; ++i) r.ok = ReadValueFrame(1000 + 128 * i, 128) && r.ok;
  r.wall = wall.nsecsElapsed() / 1e9;
  r.cpu = cpuSeconds() - cpu0;
  r.bytes = counter->bytesRead + counter->bytesWritten;
  CloseFtdiDevice();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  zarvox::test::SimProcess sim({QStringLiteral("--baud"), QStringLiteral("57600")});
  if (!sim.started()) {
    std::fprintf(stderr, "serial_bench: the simulator did not start\n");
    return 1;
  }
  constexpr double kBytesPerSecond = 57600.0 / 10.0;
  double bestRatio = 1e9, sumRatio = 0, sumCpuShare = 0;
  for (int i = 0; i < runs; ++i) {
    const Run r = runOnce(sim);
    if (!r.ok) {
      std::fprintf(stderr, "serial_bench: run %d failed\n", i + 1);
      return 1;
    }
    const double wire = r.bytes / kBytesPerSecond;
    const double ratio = r.wall / wire;
    bestRatio = std::min(bestRatio, ratio);
    sumRatio += ratio;
    sumCpuShare += r.cpu / r.wall;
    std::printf("run %d: %lld bytes, wire %.3f s, wall %.3f s, ratio %.3f, cpu %.1f %%\n", i + 1, static_cast<long long>(r.bytes),
                wire, r.wall, ratio, 100.0 * r.cpu / r.wall);
  }
  std::printf(
      "serial EEPROM + 4 x 128 values at 57600 baud: wall/wire ratio %.3f (best %.3f, goal <= 1.3), "
      "cpu share %.1f %% (goal < 10 %%)\n",
      sumRatio / runs, bestRatio, 100.0 * sumCpuShare / runs);
  return 0;
}
