// The update panel's cost as a share of one core: idle (its state timer and repaints)
// beside the same wait without the panel, and while a firmware upload runs from its update
// menu beside zarvox5-cli uploading the same file to the same simulator, which runs at the
// cable's 57600 baud so both take the wire's time. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/panel_bench [idle seconds]
#include "bench/bench_support.h"
#include "link/base/link_state.h"
#include "link/serial/serial_line.h"
#include "maintenance/maintenance.h"
#include "maintenance/ui/update_panel.h"
#include "shell/questions.h"
#include "tests/support/sim_process.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace zarvox;

namespace {

constexpr int kFirmwareSize = 131072;
constexpr int kFirmwareBlock = 992;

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

// CPU seconds of the children that ended and were waited for.
double childCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Opens the firmware file wherever a file is asked for.
class FileAnswer : public Questions {
public:
  explicit FileAnswer(QString path) : path_(std::move(path)) {}
  void message(const QString&, BoxIcon) override {}
  Answer okCancel(const QString&, BoxIcon) override { return Answer::Cancel; }
  Answer yesNo(const QString&, BoxIcon) override { return Answer::No; }
  Answer yesNoCancel(const QString&, BoxIcon) override { return Answer::Cancel; }
  QString openFile(const FileQuestion&) override { return path_; }
  QString saveFile(const FileQuestion&) override { return {}; }

private:
  QString path_;
};

// The same upload as a person runs it from a terminal; the simulator stays a running child,
// so only the finished CLI counts among the children.
bool cliUpload(const zarvox::test::SimProcess& sim, const QString& file, Share& share) {
  QProcess cli;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ZARVOX_SERIAL_PORTS"), sim.linkPath());
  cli.setProcessEnvironment(env);
  cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const double cpuBefore = childCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  cli.start(QStringLiteral(ZARVOX_CLI_PATH), {QStringLiteral("--serial"), sim.linkPath(), QStringLiteral("upload"), file,
                                              QStringLiteral("--block"), QString::number(kFirmwareBlock)});
  const bool ok = cli.waitForFinished(300000) && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
  share = {childCpuSeconds() - cpuBefore, wall.elapsed() / 1000.0};
  return ok;
}

// The panel's update menu uploads the firmware file, the panel shown with its timers.
bool panelUpload(const zarvox::test::SimProcess& sim, const QString& file, Share& share) {
  qputenv("ZARVOX_SERIAL_PORTS", sim.linkPath().toLocal8Bit());
  RefreshFtdiDevices();
  if (linkState().FtdiDevices.empty() || !OpenFtdiDevice(0)) return false;
  SetLineSpeed(57600);
  if (!SyncPrompt()) return false;
  linkState().Connected = true;
  FileAnswer questions(file);
  Maintenance maintenance;
  UpdatePanel panel(maintenance, &questions);
  panel.show();
  runEvents(500);
  const double cpuBefore = cpuSeconds();
  QElapsedTimer wall;
  wall.start();
  panel.updateMenu->setCurrentIndex(1);
  emit panel.updateMenu->activated(1);
  share = {cpuSeconds() - cpuBefore, wall.elapsed() / 1000.0};
  const bool ok = maintenance.FirmwarePending;
  CloseFtdiDevice();
  linkState().Connected = false;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  // The first run warms up fonts and styles so neither measurement pays for them.
  runEvents(200);
  const Share baseline = runEvents(seconds * 1000);
  Share idle{}, busy{};
  {
    Maintenance maintenance;
    UpdatePanel panel(maintenance);
    panel.show();
    runEvents(200);
    idle = runEvents(seconds * 1000);
    // A busy panel flips its lamp and controls once, then idles the same way.
    maintenance.SetBusy(true);
    busy = runEvents(seconds * 1000);
    maintenance.SetBusy(false);
  }
  std::printf("event loop alone:   %.3f s CPU in %.2f s = %.2f%% of one core\n", baseline.cpu, baseline.wall, baseline.percent());
  std::printf("panel shown, idle:  %.3f s CPU in %.2f s = %.2f%% of one core (+%.2f points)\n", idle.cpu, idle.wall,
              idle.percent(), idle.percent() - baseline.percent());
  std::printf("panel shown, busy:  %.3f s CPU in %.2f s = %.2f%% of one core (+%.2f points)\n", busy.cpu, busy.wall,
              busy.percent(), busy.percent() - baseline.percent());

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("firmware.bin"));
  QByteArray image(kFirmwareSize, '\0');
  QRandomGenerator random(kFirmwareBlock);
  for (char& b : image) b = char(random.bounded(256));
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(image) != image.size()) return 1;
  out.close();

  zarvox::test::SimProcess sim({QStringLiteral("--baud"), QStringLiteral("57600")});
  if (!sim.started()) {
    std::fprintf(stderr, "panel_bench: the simulator did not start\n");
    return 1;
  }
  Share cli{}, panel{};
  if (!cliUpload(sim, file, cli)) {
    std::fprintf(stderr, "panel_bench: the CLI's upload failed\n");
    return 1;
  }
  if (!panelUpload(sim, file, panel)) {
    std::fprintf(stderr, "panel_bench: the panel's upload failed\n");
    return 1;
  }
  std::printf("upload of %d bytes at 57600 baud, zarvox5-cli: %.3f s CPU in %.2f s = %.2f%% of one core\n", kFirmwareSize,
              cli.cpu, cli.wall, cli.percent());
  std::printf("the same from the panel's update menu: %.3f s CPU in %.2f s = %.2f%% of one core (%+.2f points; goal <= 5)\n",
              panel.cpu, panel.wall, panel.percent(), panel.percent() - cli.percent());
  return 0;
}
