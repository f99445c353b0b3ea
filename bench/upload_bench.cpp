// Uploads a firmware-sized file (131,072 bytes to block 992) to the simulator, once over
// the serial link at 57600 baud and once over MIDI on JACK, each without and with the
// read-back, and prints the wall time as a ratio to the link's floor: over the serial link
// the wire time of every byte both ways, over MIDI two JACK periods per round trip. Beside
// it the CPU time this process used, as a share of the wall time.
// Arguments: [period frames].
#include "bench/bench_support.h"
#include "bench/counting_chip.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/midi/midi_ports.h"
#include "link/midi_port_management.h"
#include "link/serial/serial_line.h"
#include "maintenance/block_upload.h"
#include "maintenance/maintenance.h"
#include "tests/support/jack_server.h"
#include "tests/support/sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

using namespace zarvox;

namespace {

constexpr int kFileSize = 131072;
constexpr int kFirstBlock = 992;
constexpr int kBlocks = kFileSize / kUploadBlockSize;

TimedRun upload(const QString& file, bool verify, bool midi) {
  Maintenance m;
  m.verifyUploads = verify;
  RetryCount retries;
  QElapsedTimer wall;
  const double cpu0 = cpuSeconds();
  wall.start();
  const int checksum = midi ? UploadFileMidi(m, file, kFirstBlock, kUploadBlockSize) : UploadFileFtdi(m, file, kFirstBlock);
  TimedRun r;
  r.wall = wall.nsecsElapsed() / 1e9;
  r.cpu = cpuSeconds() - cpu0;
  r.ok = checksum >= 0;
  r.retries = retries.retries;
  return r;
}

bool benchSerial(const QString& file) {
  zarvox::test::SimProcess sim({QStringLiteral("--baud"), QStringLiteral("57600")});
  CountingChip* counter = nullptr;
  countSerialBytes(counter);
  qputenv("ZARVOX_SERIAL_PORTS", sim.linkPath().toLocal8Bit());
  RefreshFtdiDevices();
  if (!sim.started() || linkState().FtdiDevices.empty() || !OpenFtdiDevice(0)) return false;
  SetLineSpeed(57600);
  if (!SyncPrompt()) return false;
  constexpr double kBytesPerSecond = 57600.0 / 10.0;
  for (const bool verify : {false, true}) {
    counter->bytesRead = counter->bytesWritten = 0;
    const TimedRun r = upload(file, verify, false);
    if (!r.ok) return false;
    const qint64 bytes = counter->bytesRead + counter->bytesWritten;
    const double wire = bytes / kBytesPerSecond;
    std::printf(
        "serial upload of %d bytes to block %d at 57600 baud%s: %lld bytes both ways, wire %.2f s, wall %.2f s, "
        "ratio %.3f (goal <= 1.15), cpu share %.1f %% (goal < 10 %%), retries %d\n",
        kFileSize, kFirstBlock, verify ? " with read-back" : "", static_cast<long long>(bytes), wire, r.wall, r.wall / wire,
        100.0 * r.cpu / r.wall, r.retries);
  }
  CloseFtdiDevice();
  linkState().makeFtdiDevice = nullptr;
  return true;
}

bool benchMidi(const QString& file, int frames) {
  qputenv("ZARVOX_MIDI_API", "jack");
  bool ok = false;
  {
    zarvox::test::JackServer jack(frames);  // 48 kHz
    zarvox::test::SimProcess sim({QStringLiteral("--midi")});
    BenchChooser chooser(false);
    if (jack.started() && sim.started() && ConnectDevice(chooser)) {
      const double period = frames / 48000.0;
      ok = true;
      for (const bool verify : {false, true}) {
        const TimedRun r = upload(file, verify, true);
        if (!r.ok) {
          ok = false;
          break;
        }
        // Each chunk and each write is a request and its status; the read-back one request
        // and its block reply per block.
        const int trips = kBlocks * (kUploadBlockSize / 32 + 1) + (verify ? kBlocks : 0);
        std::printf(
            "MIDI upload of %d bytes to block %d over JACK (%d frames at 48 kHz)%s: %d round trips, wall %.2f s, "
            "%.3f ms each; ratio to two periods each (%.3f ms) %.2f (goal <= 1.2), cpu share %.1f %% "
            "(goal < 10 %%), retries %d\n",
            kFileSize, kFirstBlock, frames, verify ? " with read-back" : "", trips, r.wall, 1e3 * r.wall / trips, 2e3 * period,
            r.wall / (trips * 2 * period), 100.0 * r.cpu / r.wall, r.retries);
      }
    }
    CloseMidiPorts();
    MidiInputPorts().Release();
    MidiOutputPorts().Release();
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int frames = argc > 1 ? std::max(16, atoi(argv[1])) : 64;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("firmware.bin"));
  QFile out(file);
  QByteArray data(kFileSize, '\0');
  QRandomGenerator random(992);
  for (char& b : data) b = char(random.bounded(256));
  if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size()) return 1;
  out.close();
  if (!benchSerial(file)) {
    std::fprintf(stderr, "upload_bench: the serial upload failed\n");
    return 1;
  }
  if (!benchMidi(file, frames)) {
    std::fprintf(stderr, "upload_bench: no JACK server, simulator or MIDI link, or the upload failed\n");
    return 1;
  }
  return 0;
}
