// Uploads a firmware-sized file (131,072 bytes to block 992) to the simulator, once over
// the serial link at 57600 baud and once over MIDI on JACK, each without and with the
// read-back, and prints the wall time as a ratio to the link's floor: over the serial link
// the wire time of every byte both ways, over MIDI two JACK periods per round trip. Beside
// it the CPU time this process used, as a share of the wall time.
// Arguments: [period frames].
#include "bench/bench_link.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "maintenance/block_upload.h"
#include "maintenance/maintenance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
  return withSerialModule({}, [&](CountingChip& counter) {
    for (const bool verify : {false, true}) {
      counter.bytesRead = counter.bytesWritten = 0;
      const TimedRun r = upload(file, verify, false);
      if (!r.ok) return false;
      const qint64 bytes = counter.bytesRead + counter.bytesWritten;
      const double wire = bytes / kBenchBytesPerSecond;
      std::printf(
          "serial upload of %d bytes to block %d at 57600 baud%s: %lld bytes both ways, wire %.2f s, wall %.2f s, "
          "ratio %.3f (goal <= 1.15), cpu share %.1f %% (goal < 10 %%), retries %d\n",
          kFileSize, kFirstBlock, verify ? " with read-back" : "", static_cast<long long>(bytes), wire, r.wall, r.wall / wire,
          100.0 * r.cpu / r.wall, r.retries);
    }
    return true;
  });
}

bool benchMidi(const QString& file, int frames) {
  return withMidiModule(frames, {}, [&] {
    const double period = frames / 48000.0;
    for (const bool verify : {false, true}) {
      const TimedRun r = upload(file, verify, true);
      if (!r.ok) return false;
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
    return true;
  });
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int frames = argc > 1 ? std::max(16, atoi(argv[1])) : 64;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("firmware.bin"));
  if (!writeRandomFile(file, kFileSize, 992)) return 1;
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
