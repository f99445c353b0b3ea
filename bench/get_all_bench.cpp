// "Get All Values" against the simulator: over the serial link on a wire paced at 57600
// baud, as a ratio to the wire time of the bytes exchanged, and over MIDI on JACK, as a
// ratio to the floor of two periods per exchange plus the fixed 100 ms pause of the link
// check; with this process's CPU time as a share of the wall time.
#include "bench/bench_support.h"
#include "bench/counting_chip.h"
#include "editor/editor_files.h"
#include "editor/param_editor.h"
#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "link/midi/midi_ports.h"
#include "link/midi_port_management.h"
#include "link/serial/serial_line.h"
#include "tests/support/jack_server.h"
#include "tests/support/sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace zarvox;

namespace {

struct Timing {
  double wall = 0, cpu = 0;
  int count = 0;
};

Timing timeGetAll(ParamEditor& editor) {
  Timing t;
  QElapsedTimer wall;
  const double cpu0 = cpuSeconds();
  wall.start();
  t.count = editor.exchange.ReceiveAllValues().arrived;
  t.wall = wall.nsecsElapsed() / 1e9;
  t.cpu = cpuSeconds() - cpu0;
  return t;
}

// Requests that wait for a reply: the link check's two, WEN=0, 9900=1, 9901=1, one per
// block read, and the two activity queries.
int exchangesOf(const ParamEditor& editor) {
  int groups = 0;
  for (int h = editor.table.NextHeaderRow(0); h < editor.table.rows() - 1;) {
    const int start = h + 1;
    h = editor.table.NextHeaderRow(start);
    if (editor.table.cellInt(ParamTable::ColNumber, start, 0) >= 1512) ++groups;
  }
  return 2 + 3 + 4 + groups + 1 + 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ParamEditor editor;
  if (!LoadEditorFiles(QStringLiteral(ZARVOX_EDITOR_FILES_DIR), editor)) {
    std::fprintf(stderr, "get_all_bench: description files not loaded\n");
    return 1;
  }
  int rc = 0;
  {
    zarvox::test::SimProcess sim({QStringLiteral("--baud"), QStringLiteral("57600")});
    CountingChip* counter = nullptr;
    countSerialBytes(counter);
    qputenv("ZARVOX_SERIAL_PORTS", sim.linkPath().toLocal8Bit());
    BenchChooser serial(true);
    if (!sim.started() || !ConnectDevice(serial)) {
      std::fprintf(stderr, "get_all_bench: no serial link\n");
      rc = 1;
    } else {
      counter->bytesRead = counter->bytesWritten = 0;
      const Timing t = timeGetAll(editor);
      const double wire = (counter->bytesRead + counter->bytesWritten) / 5760.0;
      std::printf(
          "get-all over serial at 57600 baud: %d values, %lld bytes, wire %.3f s, wall %.3f s, ratio %.2f "
          "(goal <= 1.5), cpu share %.1f %%\n",
          t.count, static_cast<long long>(counter->bytesRead + counter->bytesWritten), wire, t.wall, t.wall / wire,
          100.0 * t.cpu / t.wall);
    }
    CloseFtdiDevice();
    linkState().FtdiDevice.reset();
    linkState().makeFtdiDevice = nullptr;
    qunsetenv("ZARVOX_SERIAL_PORTS");
  }
  {
    qputenv("ZARVOX_MIDI_API", "jack");
    zarvox::test::JackServer jack;
    zarvox::test::SimProcess sim({QStringLiteral("--midi")});
    BenchChooser midi(false);
    if (!jack.started() || !sim.started() || !ConnectDevice(midi)) {
      std::fprintf(stderr, "get_all_bench: no MIDI link\n");
      rc = 1;
    } else {
      const Timing t = timeGetAll(editor);
      const double floor = exchangesOf(editor) * 2.0 * 64.0 / 48000.0 + 0.100;
      std::printf(
          "get-all over MIDI (JACK, 64 frames at 48 kHz): %d values, %d exchanges, floor %.3f s, wall %.3f s, "
          "ratio %.2f (goal <= 1.5), cpu share %.1f %%\n",
          t.count, exchangesOf(editor), floor, t.wall, t.wall / floor, 100.0 * t.cpu / t.wall);
    }
    CloseMidiPorts();
    MidiInputPorts().Release();
    MidiOutputPorts().Release();
  }
  return rc;
}
