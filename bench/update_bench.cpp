// A firmware update as the technician runs it: the 131,072-byte file uploaded to block 992,
// then activated (the module checks its sum, restarts and is read again), once over the
// serial link at 57600 baud and once over MIDI on JACK. Prints the wall time as a ratio to
// the floor: the upload's floor as upload_bench takes it (serial: the wire time of every
// byte of the upload both ways; MIDI: two JACK periods per round trip) plus the time the
// module takes to restart. Beside it the CPU share of this process during the activation,
// which is almost all waiting.
// Arguments: [reboot ms (default 18000, the restart the activation waits for)] [period frames].
#include "bench/bench_link.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "maintenance/activation.h"
#include "maintenance/block_upload.h"
#include "maintenance/maintenance.h"
#include "maintenance/update_procedures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace zarvox;

namespace {

constexpr int kFileSize = 131072;
constexpr int kBlocks = kFileSize / kUploadBlockSize;
const QString kNewVersion = QStringLiteral("5.60");

// The program's error and warning lines on stderr, so a failed run tells why.
class ProblemLines : public LogView {
public:
  ProblemLines() { AttachLogView(this); }
  ~ProblemLines() override { DetachLogView(this); }
  void appendLogLine(const QString& line) override {
    if (line.startsWith(QLatin1String("###"))) std::fprintf(stderr, "  %s\n", qPrintable(line));
  }
  void clearLogLines() override {}
};

struct Run {
  bool ok = false;
  double uploadWall = 0, activationWall = 0, activationCpu = 0;
};

// Upload, then activation; `afterUpload` takes the upload's own figures before the activation.
Run update(const QString& file, const std::function<void()>& afterUpload) {
  Maintenance m;
  ProblemLines problems;
  Run r;
  QElapsedTimer wall;
  wall.start();
  if (!UpdateFirmware(m, file)) {
    std::fprintf(stderr, "  the upload failed\n");
    return r;
  }
  r.uploadWall = wall.nsecsElapsed() / 1e9;
  afterUpload();
  const double cpu0 = cpuSeconds();
  wall.restart();
  const bool activated = ActivateUpdate(m);
  r.activationWall = wall.nsecsElapsed() / 1e9;
  r.activationCpu = cpuSeconds() - cpu0;
  r.ok = activated && m.BoardInfo.FirmwareVersionStr.startsWith(kNewVersion);
  if (!r.ok) std::fprintf(stderr, "  activation failed (firmware now \"%s\")\n", qPrintable(m.BoardInfo.FirmwareVersionStr));
  return r;
}

void print(const char* link, const Run& r, double uploadFloor, int rebootMs) {
  const double floor = uploadFloor + rebootMs / 1000.0;
  const double wall = r.uploadWall + r.activationWall;
  std::printf(
      "%s: firmware update %.2f s (floor %.2f s) + activation %.2f s (module restart %.2f s): wall %.2f s, "
      "floor %.2f s, ratio %.3f (goal <= 1.2); cpu share during the activation %.3f %%\n",
      link, r.uploadWall, uploadFloor, r.activationWall, rebootMs / 1000.0, wall, floor, wall / floor,
      100.0 * r.activationCpu / r.activationWall);
}

QStringList simArgs(int rebootMs) {
  return {QStringLiteral("--reboot-ms"), QString::number(rebootMs), QStringLiteral("--activated-firmware"), kNewVersion};
}

bool benchSerial(const QString& file, int rebootMs) {
  return withSerialModule(simArgs(rebootMs), [&](CountingChip& counter) {
    linkState().Connected = true;
    counter.bytesRead = counter.bytesWritten = 0;
    qint64 uploadBytes = 0;
    const Run r = update(file, [&] { uploadBytes = counter.bytesRead + counter.bytesWritten; });
    linkState().Connected = false;
    if (r.ok) print("serial, 57600 baud", r, uploadBytes / kBenchBytesPerSecond, rebootMs);
    return r.ok;
  });
}

bool benchMidi(const QString& file, int rebootMs, int frames) {
  return withMidiModule(frames, simArgs(rebootMs), [&] {
    linkState().Connected = true;
    const Run r = update(file, [] {});
    // Each chunk and each block write is a request and its status.
    const int trips = kBlocks * (kUploadBlockSize / 32 + 1);
    const QByteArray name = QStringLiteral("MIDI on JACK, %1 frames at 48 kHz").arg(frames).toLocal8Bit();
    if (r.ok) print(name.constData(), r, trips * 2.0 * frames / 48000.0, rebootMs);
    return r.ok;
  });
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rebootMs = argc > 1 ? std::max(100, atoi(argv[1])) : 18000;
  const int frames = argc > 2 ? std::max(16, atoi(argv[2])) : 64;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("firmware.bin"));
  if (!writeRandomFile(file, kFileSize, 1023)) return 1;
  if (!benchSerial(file, rebootMs)) {
    std::fprintf(stderr, "update_bench: the serial update or its activation failed\n");
    return 1;
  }
  if (!benchMidi(file, rebootMs, frames)) {
    std::fprintf(stderr, "update_bench: no JACK server, simulator or MIDI link, or the update or activation failed\n");
    return 1;
  }
  return 0;
}
