// CPU share of this process while it waits for the DSP updater (both wait modes) and for
// a module's reboot over the serial link. Printed as ratios: CPU seconds / wall seconds.
#include "bench/bench_support.h"
#include "link/base/link_state.h"
#include "link/serial/serial_line.h"
#include "maintenance/external_program.h"
#include "maintenance/maintenance.h"
#include "maintenance/reinit_reboot.h"
#include "tests/link/sim_serial.h"
#include "tests/support/sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace zarvox;

namespace {

// Reads CPU time before starting the wall clock, runs the wait, then prints CPU as a percent of
// wall time: 0.02 s of CPU over 5 s of wall prints 0.400 %.
void measure(const char* what, const std::function<void()>& wait) {
  QElapsedTimer wall;
  const double cpuBefore = cpuSeconds();
  wall.start();
  wait();
  const double seconds = double(wall.nsecsElapsed()) / 1e9;
  const double cpu = cpuSeconds() - cpuBefore;
  std::printf("%-44s wall %6.2f s  cpu %6.4f s  share %6.3f %% (goal < 1 %%)\n", what, seconds, cpu, 100.0 * cpu / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Maintenance m;
  QTemporaryDir dir;
  // A shell script under the updater's name that only sleeps 5 s, so each updater wait lasts about
  // that long.
  QFile script(dir.filePath("DreamDFU"));
  if (!script.open(QIODevice::WriteOnly)) return 1;
  script.write("#!/bin/sh\nsleep 5\n");
  script.close();
  // Without the owner's execute bit the script could not be started as a program.
  script.setPermissions(script.permissions() | QFile::ExeOwner);

  // The two updater calls differ only in the last argument, which the labels tie to events running
  // or not.
  measure("updater, events running (5 s)", [&] { RunExternalAndWait(m, script.fileName(), false); });
  measure("updater, no events (5 s)", [&] { RunExternalAndWait(m, script.fileName(), true); });

  zarvox::test::SimProcess sim({"--reboot-ms", "3000"});
  if (!sim.started() || !zarvox::test::openSimulator(sim)) return 1;
  // The simulator reboots in 3000 ms, well inside the 8000 ms allowed.
  measure("reboot wait over the serial link (8 s)", [&] { ResyncAfterReboot(m, 8000); });
  CloseFtdiDevice();
  return 0;
}
