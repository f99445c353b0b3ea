// Backs up 100 presets and all 48 voices from the simulator, over the serial link at 57600
// baud and over MIDI on JACK, and prints the wall time as a ratio to the link's floor: over
// the serial link the wire time of every byte both ways, over MIDI two JACK periods per
// round trip (one per request the backup sends).
// Arguments: [period frames].
#include "bench/bench_link.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "maintenance/maintenance.h"
#include "maintenance/preset_backup.h"
#include "maintenance/voice_backup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace zarvox;

namespace {

constexpr int kLastPreset = 99;
// The requests each backup sends, each answered once: one block read per preset; per
// voice its select and its parameters, and the eight settings commands around them.
constexpr int kPresetTrips = kLastPreset + 1;

int voiceTrips() {
  int trips = 8;
  for (const VoiceManual& manual : voiceManuals()) trips += kVoicesPerManual * (1 + int(manual.params.size()));
  return trips;
}

TimedRun timed(const std::function<bool()>& backup) {
  RetryCount retries;
  QElapsedTimer wall;
  const double cpu0 = cpuSeconds();
  wall.start();
  TimedRun r;
  r.ok = backup();
  r.wall = wall.nsecsElapsed() / 1e9;
  r.cpu = cpuSeconds() - cpu0;
  r.retries = retries.retries;
  return r;
}

struct Backup {
  const char* name;
  std::function<bool(Maintenance&, const QString&)> run;
  int trips;
};

QList<Backup> backups() {
  return {{"backup of 100 presets", [](Maintenance& m, const QString& f) { return SavePresetBackup(m, kLastPreset, f); },
           kPresetTrips},
          {"backup of 48 voices", [](Maintenance& m, const QString& f) { return SaveVoiceBackup(m, f); }, voiceTrips()}};
}

bool benchSerial(const QTemporaryDir& dir) {
  return withSerialModule({}, [&](CountingChip& counter) {
    for (const Backup& b : backups()) {
      Maintenance m;
      counter.bytesRead = counter.bytesWritten = 0;
      const TimedRun r = timed([&] { return b.run(m, dir.filePath(QStringLiteral("serial.bak"))); });
      if (!r.ok) return false;
      const qint64 bytes = counter.bytesRead + counter.bytesWritten;
      const double wire = bytes / kBenchBytesPerSecond;
      std::printf(
          "serial %s at 57600 baud: %lld bytes both ways, wire %.2f s, wall %.2f s, ratio %.3f (goal <= 1.3), "
          "cpu share %.1f %%, retries %d\n",
          b.name, static_cast<long long>(bytes), wire, r.wall, r.wall / wire, 100.0 * r.cpu / r.wall, r.retries);
    }
    return true;
  });
}

bool benchMidi(const QTemporaryDir& dir, int frames) {
  return withMidiModule(frames, {}, [&] {
    const double period = frames / 48000.0;
    for (const Backup& b : backups()) {
      Maintenance m;
      const TimedRun r = timed([&] { return b.run(m, dir.filePath(QStringLiteral("midi.bak"))); });
      if (!r.ok) return false;
      std::printf(
          "MIDI %s over JACK (%d frames at 48 kHz): %d round trips, wall %.2f s, %.3f ms each; ratio to two "
          "periods each (%.3f ms) %.2f (goal <= 1.3), cpu share %.1f %%, retries %d\n",
          b.name, frames, b.trips, r.wall, 1e3 * r.wall / b.trips, 2e3 * period, r.wall / (b.trips * 2 * period),
          100.0 * r.cpu / r.wall, r.retries);
    }
    return true;
  });
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int frames = argc > 1 ? std::max(16, atoi(argv[1])) : 64;
  QTemporaryDir dir;
  if (!benchSerial(dir)) {
    std::fprintf(stderr, "backup_bench: the serial backups failed\n");
    return 1;
  }
  if (!benchMidi(dir, frames)) {
    std::fprintf(stderr, "backup_bench: no JACK server, simulator or MIDI link, or a backup failed\n");
    return 1;
  }
  return 0;
}
