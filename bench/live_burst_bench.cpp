// A burst of values the module sends on its own (a knob swept end to end) while the main
// window is shown, over MIDI on JACK: the longest gap between turns of the event loop, and
// the CPU the process spends per value with the live marks off, on, and on with "Follow
// module", in the same run. Each pass counts from the sweep's start until the last mark has
// faded, so the repaints of the fade are in the marks' share.
//
//   live_burst_bench [VALUES] [PACE_MS]     (default 1000 values, one every 1 ms)
#include "bench/bench_support.h"
#include "editor/ui/live_marks.h"
#include "editor/ui/main_window.h"
#include "link/base/link_state.h"
#include "link/midi/midi_ports.h"
#include "tests/support/jack_server.h"
#include "tests/support/sim_process.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

using namespace zarvox;

namespace {

const QString kEditorFiles = QStringLiteral(ZARVOX_EDITOR_FILES_DIR) + u'/';
// "Swell Pedal", 0..127: a pedal swept from heel to toe and back.
constexpr int kSwept = 1052;
constexpr int kLoopProbeMs = 2;

enum class Marks { Off, On, OnAndFollow };
const char* const kMarkNames[] = {"marks off", "marks on", "marks on + follow"};

struct Pass {
  int values = 0;
  double cpuPerValueUs = 0;
  double longestGapMs = 0;
  double wallSeconds = 0;
};

// Runs one sweep and waits until every value arrived and the marks have faded.
Pass runPass(MainWindow& window, test::SimProcess& sim, int values, Marks marks) {
  ValueExchange& exchange = window.paramEditor().exchange;
  QObject::disconnect(&exchange, &ValueExchange::receivedOnItsOwn, window.liveMarks, &LiveMarks::mark);
  if (marks != Marks::Off) QObject::connect(&exchange, &ValueExchange::receivedOnItsOwn, window.liveMarks, &LiveMarks::mark);
  window.followModuleBox->setChecked(marks == Marks::OnAndFollow);

  Pass pass;
  const auto counter = QObject::connect(&exchange, &ValueExchange::receivedOnItsOwn, [&pass] { ++pass.values; });
  // A fine timer whose ticks show each turn of the loop; a late tick is a loop that was held up.
  QElapsedTimer clock;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(kLoopProbeMs);
  qint64 lastTick = 0;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    pass.longestGapMs = std::max(pass.longestGapMs, (now - lastTick) / 1e6);
    lastTick = now;
  });

  const double cpuBefore = cpuSeconds();
  clock.start();
  probe.start();
  sim.sendSignal(SIGUSR1);
  QElapsedTimer limit;
  limit.start();
  while (pass.values < values && limit.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  // The same tail for every pass: the fade's length and one tick, marked or not.
  QElapsedTimer tail;
  tail.start();
  while (tail.elapsed() < LiveMarks::kFadeMs + 2 * LiveMarks::kTickMs)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  probe.stop();
  pass.wallSeconds = clock.nsecsElapsed() / 1e9;
  pass.cpuPerValueUs = pass.values > 0 ? (cpuSeconds() - cpuBefore) * 1e6 / pass.values : 0;
  QObject::disconnect(counter);
  if (window.liveMarks->anyShown()) std::fprintf(stderr, "live_burst_bench: a mark still shows after the fade\n");
  return pass;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int values = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
  const int paceMs = argc > 2 ? std::max(0, atoi(argv[2])) : 1;
  constexpr int kRounds = 3;

  qputenv("ZARVOX_MIDI_API", "jack");
  int rc = 0;
  {
    test::JackServer jack;
    test::SimProcess sim({QStringLiteral("--midi"), QStringLiteral("--sweep"), QString::number(kSwept),
                          QStringLiteral("--sweep-count"), QString::number(values), QStringLiteral("--sweep-top"),
                          QStringLiteral("127"), QStringLiteral("--sweep-every"), QString::number(paceMs)});
    BenchChooser midi(false);
    MainWindowHost host;
    host.editorFilesFolder = kEditorFiles;
    host.readFirmwareVersion = [] { return 5.52; };
    host.deviceChooser = &midi;
    {
      MainWindow window(host);
      window.ConnectAndLoad(ConnectOrigin::ConnectButton);
      if (!jack.started() || !sim.started() || !linkState().Connected) {
        std::fprintf(stderr, "live_burst_bench: no link to the simulator\n");
        rc = 1;
      } else {
        // The swept row in view, so that its marks are painted; follow starts elsewhere.
        window.selectRow(window.paramEditor().table.rowOfParam(kSwept));
        std::vector<double> cpu[3], gap[3];
        for (int round = 0; round < kRounds; ++round)
          for (Marks marks : {Marks::Off, Marks::On, Marks::OnAndFollow}) {
            if (marks == Marks::OnAndFollow) window.selectRow(window.paramEditor().table.rowOfParam(1605));
            const Pass pass = runPass(window, sim, values, marks);
            const int i = int(marks);
            std::printf("  round %d, %-17s: %d values, %.1f us CPU per value, longest loop gap %.1f ms, %.2f s\n", round + 1,
                        kMarkNames[i], pass.values, pass.cpuPerValueUs, pass.longestGapMs, pass.wallSeconds);
            if (pass.values < values) rc = 1;
            cpu[i].push_back(pass.cpuPerValueUs);
            gap[i].push_back(pass.longestGapMs);
          }
        const double off = median(cpu[0]);
        std::printf("burst of %d values sent by the module (one every %d ms) over MIDI, the window shown, median of %d:\n",
                    values, paceMs, kRounds);
        for (int i = 0; i < 3; ++i)
          std::printf(
              "  %-17s: %.1f us CPU per value (ratio to marks off %.2f, goal <= 1.5), longest loop gap %.1f ms "
              "(worst %.1f, goal < 50)\n",
              kMarkNames[i], median(cpu[i]), median(cpu[i]) / off, median(gap[i]),
              *std::max_element(gap[i].begin(), gap[i].end()));
      }
      window.CloseLink();
    }
    MidiInputPorts().Release();
    MidiOutputPorts().Release();
  }
  qunsetenv("ZARVOX_MIDI_API");
  return rc;
}
