// The desktop program's costs, each as a ratio measured in one run:
// - start-up: process start to the main window painted with the shipped table, against a
//   bare Qt Widgets window started the same way (median of several starts each);
// - "Get All Values" with the main window shown, against the headless read that
//   zarvox5-cli get-all runs, on the same link (serial at 57600 baud, MIDI on JACK);
// - the peak memory (max RSS) of the window's process after reading every value.
#include "bench/bench_support.h"
#include "editor/param_editor.h"
#include "editor/editor_files.h"
#include "editor/ui/main_window.h"
#include "link/base/link_state.h"
#include "link/midi/midi_ports.h"
#include "link/midi_port_management.h"
#include "link/serial/serial_line.h"
#include "tests/support/jack_server.h"
#include "tests/support/sim_process.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace zarvox;

namespace {

const QString kEditorFiles = QStringLiteral(ZARVOX_EDITOR_FILES_DIR) + u'/';

// Ends the process at the first paint of the watched window.
class FirstPaint : public QObject {
public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint)
      QMetaObject::invokeMethod(
          qApp, [] { QApplication::exit(0); }, Qt::QueuedConnection);
    return false;
  }
};

int startAndPaint(bool editor) {
  FirstPaint watch;
  std::unique_ptr<QWidget> window;
  if (editor) {
    MainWindowHost host;
    host.editorFilesFolder = kEditorFiles;
    window = std::make_unique<MainWindow>(host);
  } else {
    window = std::make_unique<QWidget>();
    window->resize(1000, 700);
  }
  window->installEventFilter(&watch);
  window->show();
  return QApplication::exec();
}

double medianStartSeconds(const QString& mode, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), {mode});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return -1;
    times.push_back(t.nsecsElapsed() / 1e9);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

long maxRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

double timedSeconds(const std::function<void()>& work) {
  QElapsedTimer t;
  t.start();
  work();
  return t.nsecsElapsed() / 1e9;
}

// Both reads on the link that is open: the window's button, then the CLI's headless path.
bool compareGetAll(MainWindow& window, const char* linkName) {
  ParamEditor headless;
  if (!LoadEditorFiles(kEditorFiles, headless)) return false;
  int shownValues = 0, headlessValues = 0;
  const double shown = timedSeconds([&] { shownValues = window.paramEditor().exchange.ReceiveAllValues().arrived; });
  headless.exchange.installHandler();
  const double bare = timedSeconds([&] { headlessValues = headless.exchange.ReceiveAllValues().arrived; });
  window.paramEditor().exchange.installHandler();
  std::printf(
      "get-all over %s: with the window %.3f s (%d values), headless as the CLI %.3f s (%d values), "
      "ratio %.2f (goal <= 1.1)\n",
      linkName, shown, shownValues, bare, headlessValues, shown / bare);
  return shownValues == headlessValues && shownValues > 0;
}

int runGetAllComparison() {
  MainWindowHost host;
  host.editorFilesFolder = kEditorFiles;
  host.readFirmwareVersion = [] { return 5.52; };
  int rc = 0;
  {
    test::SimProcess sim({QStringLiteral("--baud"), QStringLiteral("57600")});
    qputenv("ZARVOX_SERIAL_PORTS", sim.linkPath().toLocal8Bit());
    BenchChooser serial(true);
    host.deviceChooser = &serial;
    MainWindow window(host);
    window.ConnectAndLoad(ConnectOrigin::ConnectButton);
    if (!sim.started() || !linkState().Connected || !compareGetAll(window, "serial at 57600 baud")) rc = 1;
    std::printf("peak memory after reading every value over the serial link: %ld MB (goal < 80 MB)\n", maxRssMb());
    window.CloseLink();
    linkState().FtdiDevice.reset();
    qunsetenv("ZARVOX_SERIAL_PORTS");
  }
  {
    qputenv("ZARVOX_MIDI_API", "jack");
    test::JackServer jack;
    test::SimProcess sim({QStringLiteral("--midi")});
    BenchChooser midi(false);
    host.deviceChooser = &midi;
    MainWindow window(host);
    window.ConnectAndLoad(ConnectOrigin::ConnectButton);
    if (!jack.started() || !sim.started() || !linkState().Connected || !compareGetAll(window, "MIDI (JACK, 64 frames)")) rc = 1;
    window.CloseLink();
    MidiInputPorts().Release();
    MidiOutputPorts().Release();
  }
  std::printf("peak memory once a JACK client has also run in the process: %ld MB\n", maxRssMb());
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode == QLatin1String("bare")) return startAndPaint(false);
  if (mode == QLatin1String("editor")) return startAndPaint(true);

  const double bare = medianStartSeconds(QStringLiteral("bare"), 7);
  const double editor = medianStartSeconds(QStringLiteral("editor"), 7);
  if (bare <= 0 || editor <= 0) {
    std::fprintf(stderr, "window_bench: a start failed\n");
    return 1;
  }
  std::printf("start-up to the first paint: main window %.3f s, bare window %.3f s, ratio %.2f (goal <= 3)\n", editor, bare,
              editor / bare);
  return runGetAllComparison();
}
