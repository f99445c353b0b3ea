// Values the module sends on its own: the fading mark on their cell, "Follow module", and
// that neither sends anything; over the serial link and over MIDI.
#include "editor/ui/live_marks.h"
#include "editor/ui/main_window.h"
#include "editor/ui/param_grid.h"
#include "editor/ui/param_grid_delegate.h"
#include "link/base/link_state.h"
#include "link/midi/midi_ports.h"
#include "link/serial/receive_pump.h"
#include "link/ui/deviceselect.h"
#include "tests/support/jack_server.h"
#include "tests/support/link_reset.h"
#include "tests/support/sim_activity.h"
#include "tests/ui/main_window_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>
#include <csignal>
#include <memory>
#include <optional>

using namespace zarvox;
using namespace zarvox::test;

namespace {

constexpr int kSwept = 1003;
// The simulator's knob of #1003 runs 0, 1, 2, 3, 4, 5 on SIGUSR1, one value every 10 ms.
const QStringList kSweep{"--sweep", "1003", "--sweep-count", "6", "--sweep-top", "5", "--sweep-every", "10"};

// A pixel of a value cell's ground, right of where its number is written; a value no
// painted pixel has when the cell is out of view.
constexpr QRgb kNotShown = 0x1000000;
QRgb groundOf(ParamGrid& grid, int row) {
  const QRect cell = grid.visualRect(grid.model()->index(row, ParamGrid::kValueColumn));
  if (!grid.viewport()->rect().contains(cell)) return kNotShown;
  const QImage image = grid.viewport()->grab(cell).toImage();
  return image.pixel(image.width() - 4, image.height() / 2) & 0xFFFFFF;
}

// How far a painted ground lies from the mark's full colour, 0 (the mark) to 1 (unmarked white).
double distanceFromMark(QRgb ground) {
  const QColor mark(ParamGridDelegate::kLiveMark);
  return double(qBlue(ground) - mark.blue()) / (255 - mark.blue());
}

}  // namespace

class LiveMarksTest : public QObject {
  Q_OBJECT

private:
  std::optional<JackServer> jack;
  std::unique_ptr<SimActivity> sim;
  std::unique_ptr<RecordedHost> recorded;
  std::unique_ptr<ReceivePump> pump;
  std::unique_ptr<MainWindow> window;
  bool overMidi = false;

  ParamTable& table() { return window->paramEditor().table; }
  int rowOf(int param) { return table().rowOfParam(param); }

  void start(const QString& link) {
    overMidi = link == "midi";
    if (overMidi) {
      jack.emplace();
      QVERIFY(jack->started());
      qputenv("ZARVOX_MIDI_API", "jack");
    }
    sim = std::make_unique<SimActivity>(overMidi ? kSweep + QStringList{"--midi"} : kSweep);
    QVERIFY(sim->process().started());
    recorded = std::make_unique<RecordedHost>();
    // The log window's pump reads what the serial link brings between exchanges.
    pump = std::make_unique<ReceivePump>();
    window = std::make_unique<MainWindow>(recorded->host(shippedEditorFiles()));
    QVERIFY(window->editorFilesLoaded());
    if (overMidi) {
      answerDeviceDialog(*window, [](Tdeviceselectbox& dialog) { dialog.OKButton->click(); });
      window->connectButton->click();
      QVERIFY(linkState().MidiOpen);
    } else {
      connectSerialThroughDialog(*window, sim->process());
      QVERIFY(linkState().FtdiOpen);
    }
    QVERIFY(linkState().Connected);
    sim->sinceLastCall();  // what the connect sent
  }

  // What reached the module since the last call: command lines or MIDI messages.
  QStringList sentToModule() {
    const QStringList lines = sim->sinceLastCall();
    return overMidi ? SimActivity::midiRequests(lines) : SimActivity::commands(lines);
  }

  void sweepAndWait() {
    sim->process().sendSignal(SIGUSR1);
    QTRY_COMPARE(table().cell(ParamTable::ColValue, rowOf(kSwept)), QString("5"));
  }

private slots:
  void cleanup() {
    window.reset();
    pump.reset();
    resetLink(overMidi ? LinkPorts::SerialAndMidi : LinkPorts::Serial);
    sim.reset();
    jack.reset();
    qunsetenv("ZARVOX_MIDI_API");
  }

  void theChangedCellIsMarkedAndTheMarkFades_data() {
    QTest::addColumn<QString>("link");
    QTest::newRow("serial") << "serial";
    QTest::newRow("midi") << "midi";
  }
  void theChangedCellIsMarkedAndTheMarkFades() {
    QFETCH(QString, link);
    start(link);
    if (QTest::currentTestFailed()) return;  // a QVERIFY in start() only left start()
    ParamGrid& grid = *window->paramGrid;
    QVERIFY(!window->followModuleBox->isChecked());
    QVERIFY(window->selectRow(rowOf(1000)));
    const int swept = rowOf(kSwept), neighbour = rowOf(1004);
    const QRgb unmarked = groundOf(grid, swept);
    QVERIFY(unmarked != kNotShown);
    QCOMPARE(groundOf(grid, neighbour), unmarked);

    sweepAndWait();
    QElapsedTimer sinceLastValue;
    sinceLastValue.start();
    // Strong right after: far nearer the mark's yellow than the cell's own ground.
    const double shown = distanceFromMark(groundOf(grid, swept));
    QVERIFY2(shown < 0.5, qPrintable(QString("%1 of the way back after %2 ms").arg(shown).arg(sinceLastValue.elapsed())));
    QCOMPARE(groundOf(grid, neighbour), unmarked);
    // Follow is off: the selection stays where the user put it.
    QCOMPARE(window->paramEditor().selection.SelectedRow(), rowOf(1000));

    // Half-way it is paler, and after about two seconds the cell looks as it did.
    QTRY_VERIFY(sinceLastValue.elapsed() > LiveMarks::kFadeMs / 2 + 200);
    const double later = distanceFromMark(groundOf(grid, swept));
    QVERIFY2(later > shown && later < 1.0, qPrintable(QString("%1 then %2").arg(shown).arg(later)));
    QTRY_COMPARE_WITH_TIMEOUT(groundOf(grid, swept), unmarked, LiveMarks::kFadeMs);
    QVERIFY(sinceLastValue.elapsed() >= LiveMarks::kFadeMs - 100);
    const QStringList sent = sentToModule();
    QVERIFY2(sent.isEmpty(), qPrintable(sent.join('\n')));

    // Values that answer a read are the module's too, but nobody changed them: no mark.
    window->getAllButton->click();
    QCOMPARE(table().cell(ParamTable::ColValue, swept), QString("5"));
    QCOMPARE(groundOf(grid, swept), unmarked);
    QCOMPARE(groundOf(grid, rowOf(1005)), unmarked);
    QVERIFY(!window->liveMarks->anyShown());
  }

  void followModuleSelectsAndShowsTheChangedRowAndSendsNothing_data() { theChangedCellIsMarkedAndTheMarkFades_data(); }
  void followModuleSelectsAndShowsTheChangedRowAndSendsNothing() {
    QFETCH(QString, link);
    start(link);
    if (QTest::currentTestFailed()) return;  // a QVERIFY in start() only left start()
    ParamGrid& grid = *window->paramGrid;
    const int last = table().rows() - 1;
    QVERIFY(window->selectRow(last));
    const QModelIndex swept = table().index(rowOf(kSwept), ParamGrid::kValueColumn);
    QVERIFY(!grid.viewport()->rect().intersects(grid.visualRect(swept)));

    window->followModuleBox->click();
    QCOMPARE(recorded->settings.value("FollowModule"), 1);
    sweepAndWait();
    QTRY_COMPARE(window->paramEditor().selection.SelectedRow(), swept.row());
    QCOMPARE(grid.currentIndex(), swept);
    QVERIFY(grid.viewport()->rect().contains(grid.visualRect(swept)));
    QCOMPARE(window->paramNameLabel->text(), table().cell(ParamTable::ColName, swept.row()));
    const QStringList sent = sentToModule();
    QVERIFY2(sent.isEmpty(), qPrintable(sent.join('\n')));

    // Remembered: a window made later starts with it ticked, and unticked once cleared.
    window->followModuleBox->click();
    QCOMPARE(recorded->settings.value("FollowModule"), 0);
    recorded->settings["FollowModule"] = 1;
    MainWindow other(recorded->host(shippedEditorFiles()));
    QVERIFY(other.followModuleBox->isChecked());
  }
};

QTEST_MAIN(LiveMarksTest)
#include "live_marks_test.moc"
