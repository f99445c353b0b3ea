// The main window: connect and close over both links, the lamps and buttons of each
// link state, old firmware, missing description files, the window's place and hints.
#include "shell/ui/lamp.h"
#include "editor/ui/cell_editors.h"
#include "editor/ui/main_window.h"
#include "editor/ui/on_off_panel.h"
#include "editor/ui/param_grid.h"
#include "editor/ui/param_grid_delegate.h"
#include "link/base/link_state.h"
#include "link/midi/midi_ports.h"
#include "link/midi_port_management.h"
#include "link/serial/serial_line.h"
#include "link/ui/deviceselect.h"
#include "tests/support/jack_server.h"
#include "tests/support/link_reset.h"
#include "tests/ui/main_window_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QToolTip>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTableView>
#include <QtTest>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// Expected enabled state of the five toolbar buttons, in the order connect, close, get all, get
// group, set group, so a call reads as checkButtons(window, {true, false, false, false, false}).
struct ButtonStates {
  bool connect, close, getAll, getGroup, setGroup;
};

// QCOMPARE returns only from this helper on a mismatch. The test is still marked failed, but the
// caller goes on running its later checks.
void checkButtons(const MainWindow& w, ButtonStates s) {
  QCOMPARE(w.connectButton->isEnabled(), s.connect);
  QCOMPARE(w.closeButton->isEnabled(), s.close);
  QCOMPARE(w.getAllButton->isEnabled(), s.getAll);
  QCOMPARE(w.getGroupButton->isEnabled(), s.getGroup);
  QCOMPARE(w.setGroupButton->isEnabled(), s.setGroup);
}

// How many pixels of a grid cell are this colour as the screen shows it now (what was last
// painted, not a fresh rendering).
int shownPixels(MainWindow& window, int row, int column, QRgb colour) {
  ParamGrid& grid = *window.paramGrid;
  // visualRect is in viewport coordinates, while grabWindow takes coordinates relative to the
  // window, so the cell's corner is mapped up to the window first.
  const QRect cell = grid.visualRect(grid.model()->index(row, column));
  const QPoint at = grid.viewport()->mapTo(&window, cell.topLeft());
  const QImage image = window.screen()->grabWindow(window.winId(), at.x(), at.y(), cell.width(), cell.height()).toImage();
  // The grabbed pixels carry an alpha byte; masking with 0xFFFFFF leaves 0xRRGGBB, so a colour
  // such as 0x00FF00 compares directly.
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == colour;
  return count;
}

}  // namespace

// Each private slot is a test function that QtTest runs in turn, calling cleanup after each one.
class MainWindowTest : public QObject {
  Q_OBJECT

private slots:
  // Resets the link after every test, so a connection left open by one test, passed or failed,
  // does not carry into the next.
  void cleanup() { resetLink(); }

  void startsDarkAndConnectsReadsAndClosesOverTheSerialLink() {
    CountingSim sim;
    QVERIFY(sim.process().started());
    RecordedHost recorded;
    LogCapture log;
    MainWindow window(recorded.host(shippedEditorFiles()));
    QVERIFY(window.editorFilesLoaded());
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), QString("Zarvox.5 Configurator Version 5.52x"));
    QVERIFY(window.width() >= 1000 && window.height() >= 700);
    QCOMPARE(window.linkLamp->text(), QString("OK"));
    // Before any connect the link lamp is dark green (0x003000) and the busy lamp dark red
    // (0x400000). After the connect below they turn bright green and the dimmer 0x200000.
    QCOMPARE(window.linkLamp->colour(), QRgb(0x003000));
    QCOMPARE(window.busyLamp->colour(), QRgb(0x400000));
    QVERIFY(window.repaintTimer.isActive());
    QCOMPARE(window.repaintTimer.interval(), 250);
    checkButtons(window, {true, false, false, false, false});

    // The dialog comes up during the connect. The fixture picks the simulator's serial link in it
    // and waits for the connect and read to end.
    connectSerialThroughDialog(window, sim.process());
    QVERIFY(linkState().Connected);
    QCOMPARE(window.linkLamp->text(), QString("FTDI"));
    QCOMPARE(window.linkLamp->colour(), QRgb(0x00FF00));
    QCOMPARE(window.busyLamp->colour(), QRgb(0x200000));
    // The values were read and row 2 (a parameter of the first group) is selected.
    checkButtons(window, {false, true, true, true, true});
    // "# Done!" is logged once the values have been read after the connect.
    QVERIFY(log.has("# Done!"));
    QCOMPARE(recorded.logWindowShown, 0);
    QVERIFY(recorded.questions.boxes.isEmpty());
    // Every row shows the module's value, held to the row's maximum, a "Button" row as 0 or 255.
    const ParamTable& table = window.paramEditor().table;
    // Row 0 is skipped and group headers carry no value, so only parameter rows are compared.
    for (int row = 1; row < table.rows(); ++row) {
      if (table.isGroupHeader(row)) continue;
      const t_sg_item item = table.rowItem(row);
      // The module's value is cut down to the row's maximum, e.g. 300 with max 255 gives 255. A
      // Button row then maps any non-zero value to 255, so 7 becomes 255 while 0 stays 0.
      int expected = std::min(moduleValue(table.cellInt(ParamTable::ColNumber, row, -1)), item.max);
      if (item.edit_type == et_button && expected != 0) expected = 255;
      QCOMPARE(table.cellInt(ParamTable::ColValue, row, -1), expected);
    }

    // Get All Values asks the module again: a value changed on it shows.
    QString reply;
    // Changes parameter 1003 on the module without going through the window, so the table keeps
    // its old value until it reads again.
    SetParam(1003, 3, 500, reply);
    // Makes sure the value really differs before the read, otherwise the check after Get All would
    // prove nothing.
    QVERIFY(table.cell(ParamTable::ColValue, table.rowOfParam(1003)) != "3");
    window.getAllButton->click();
    QCOMPARE(table.cell(ParamTable::ColValue, table.rowOfParam(1003)), QString("3"));

    // Only the lines written by the close are looked at below.
    log.lines.clear();
    window.closeButton->click();
    QVERIFY(log.has("# FTDI device connection closed."));
    // Closing a serial link must not also report a MIDI close.
    QVERIFY(!log.has("# MIDI connection closed."));
    QVERIFY(!linkState().Connected && !linkState().FtdiOpen);
    QCOMPARE(window.linkLamp->colour(), QRgb(0x003000));
    QCOMPARE(window.linkLamp->text(), QString("FTDI"));  // the caption stays
    checkButtons(window, {true, false, false, false, false});
    QVERIFY(window.repaintTimer.isActive());
  }

  void cancelInTheDeviceDialogLeavesTheLinkClosed() {
    RecordedHost recorded;
    LogCapture log;
    MainWindow window(recorded.host(shippedEditorFiles()));
    // The answer is set before the click, since the dialog comes up during the click and the test
    // cannot reach it otherwise.
    answerDeviceDialog(window, [](Tdeviceselectbox& dialog) { dialog.CancelButton->click(); });
    window.connectButton->click();
    QVERIFY(!linkState().Connected);
    QCOMPARE(window.linkLamp->colour(), QRgb(0x003000));
    QCOMPARE(window.linkLamp->text(), QString("OK"));
    checkButtons(window, {true, false, false, false, false});
    // A cancelled dialog is handled as a failed connect: the log window is shown once and the
    // error line is logged. The busy lamp still ends at 0x200000.
    QCOMPARE(recorded.logWindowShown, 1);
    QVERIFY(log.has("# Connection closed due to errors."));
    QCOMPARE(window.busyLamp->colour(), QRgb(0x200000));

    // The repaint timer keeps running: stopped, it would leave the group's green numbers
    // on the screen where the selection was before.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const ParamTable& table = window.paramEditor().table;
    // Selecting the row of 1000 must paint the green group number in column 0 of 1001's row.
    // Moving to 1016 must paint it at 1017's row and clear it from 1001's. QTRY polls because the
    // screen changes only after a repaint.
    const int upper = table.rowOfParam(1001), lower = table.rowOfParam(1017);
    const QRgb green = ParamGridDelegate::kGroupNumber;
    QVERIFY(window.selectRow(table.rowOfParam(1000)));
    QTRY_VERIFY(shownPixels(window, upper, 0, green) > 0);
    QVERIFY(window.selectRow(table.rowOfParam(1016)));
    QTRY_VERIFY(shownPixels(window, lower, 0, green) > 0 && shownPixels(window, upper, 0, green) == 0);
    QVERIFY(window.repaintTimer.isActive());
  }

  // A private JACK server is started, and the environment variable makes the MIDI code use the
  // JACK API.
  void connectsOverMidiAndClosesOnlyTheMidiPorts() {
    JackServer jack;
    QVERIFY(jack.started());
    qputenv("ZARVOX_MIDI_API", "jack");
    {
      SimProcess sim({"--midi"});
      QVERIFY(sim.started());
      RecordedHost recorded;
      LogCapture log;
      MainWindow window(recorded.host(shippedEditorFiles()));
      // The module's ports are checked already; OK takes them.
      answerDeviceDialog(window, [](Tdeviceselectbox& dialog) { dialog.OKButton->click(); });
      window.connectButton->click();
      QVERIFY(linkState().Connected && linkState().MidiOpen);
      QCOMPARE(window.linkLamp->text(), QString("MIDI"));
      QCOMPARE(window.linkLamp->colour(), QRgb(0x00FF00));
      QVERIFY(log.has("# Done!"));
      const ParamTable& table = window.paramEditor().table;
      QCOMPARE(table.cellInt(ParamTable::ColValue, table.rowOfParam(1511), -1), moduleValue(1511));
      // The module took the connect's 9903=0 and the read's 9900=1 and 9901=1.
      QCOMPARE(log.lines.filter("[ CmdErr ]"), QStringList());
      QCOMPARE(moduleValue(9900), 1);
      QCOMPARE(moduleValue(9901), 1);
      QCOMPARE(moduleValue(9903), 0);

      log.lines.clear();
      // CloseLink is called directly rather than through the close button.
      window.CloseLink();
      QCOMPARE(log.lines.filter("[ CmdErr ]"), QStringList());
      QVERIFY(log.has("# MIDI connection closed."));
      QVERIFY(!log.has("# FTDI device connection closed."));
      QVERIFY(!linkState().MidiOpen && !linkState().Connected);
      checkButtons(window, {true, false, false, false, false});
    }
    // Releases the MIDI port lists and unsets the API variable, so later tests start with the
    // default MIDI setup.
    resetLink();
    MidiInputPorts().Release();
    MidiOutputPorts().Release();
    qunsetenv("ZARVOX_MIDI_API");
  }

  // Two firmware versions on either side of the cut-off: 5.502 gets the deprecation warning and no
  // read, while 5.503 reads values as usual.
  void oldFirmwareWarnsAndReadsNoValues_data() {
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("valuesRead");
    QTest::newRow("5.502") << "5.502" << false;
    QTest::newRow("5.503") << "5.503" << true;
  }
  void oldFirmwareWarnsAndReadsNoValues() {
    QFETCH(QString, firmware);
    QFETCH(bool, valuesRead);
    // The simulator reports the firmware version given here.
    CountingSim sim({"--firmware", firmware});
    QVERIFY(sim.process().started());
    RecordedHost recorded;
    LogCapture log;
    MainWindow window(recorded.host(shippedEditorFiles()));
    connectSerialThroughDialog(window, sim.process());
    QVERIFY(linkState().Connected);
    QCOMPARE(log.has("# Receiving values..."), valuesRead);
    QCOMPARE(log.has("### WARNING: Firmware deprecated, params invalid."), !valuesRead);
    QCOMPARE(log.has("### Please run Zarvox.5 Updater application."), !valuesRead);
    // The log window pops up only for the old firmware.
    QCOMPARE(recorded.logWindowShown, valuesRead ? 0 : 1);
    if (valuesRead) {
      QVERIFY(recorded.questions.boxes.isEmpty());
      return;
    }
    // Row 1, a header, stays selected; the group buttons follow the link all the same,
    // until a header row is selected again.
    QVERIFY(window.paramEditor().selection.noGroupSelected());
    checkButtons(window, {false, true, true, true, true});
    QVERIFY(window.selectRow(2));
    checkButtons(window, {false, true, true, true, true});
    QVERIFY(window.selectRow(1));
    // With a header row selected, only the group buttons (get group, set group) are disabled;
    // connect, close and get all keep the link's state.
    checkButtons(window, {false, true, true, false, false});
    QCOMPARE(recorded.questions.boxes.size(), 1);
    QCOMPARE(recorded.questions.boxes[0].text,
             QString("WARNING: Firmware deprecated, params invalid. Table not loaded. Please run Zarvox.5 Updater application."));
    QCOMPARE(recorded.questions.boxes[0].icon, BoxIcon::Warning);
    // The table keeps the file's values: nothing was asked for.
    QVERIFY(!sim.settingsSinceLastCall().contains("9900=1"));

    // A script's connect shows the update panel instead of the log window and the box.
    window.CloseLink();
    // The serial choice is set up before ConnectAndLoad, which brings up the dialog.
    answerSerialChoice(window, sim.process());
    window.ConnectAndLoad(ConnectOrigin::Script);
    QVERIFY(linkState().Connected);
    // The counts for the log window and the box stay at 1 from the first connect, so the script
    // connect added only the update panel.
    QCOMPARE(recorded.updatePanelShown, 1);
    QCOMPARE(recorded.logWindowShown, 1);
    QCOMPARE(recorded.questions.boxes.size(), 1);
  }

  void missingDescriptionFilesEndTheProgramWithCodeOne() {
    // An empty folder holds none of the description files.
    QTemporaryDir empty;
    RecordedHost recorded;
    MainWindow window(recorded.host(empty.path() + '/'));
    QVERIFY(!window.editorFilesLoaded());
    // Without its files, the window neither shows itself nor starts the repaint timer.
    QVERIFY(!window.isVisible());
    QVERIFY(!window.repaintTimer.isActive());
    QCOMPARE(recorded.questions.boxes.size(), 1);
    QCOMPARE(recorded.questions.boxes[0].text, QString("Zarvox.5 Editor (zarvox) files not found - will terminate now."));
    QCOMPARE(recorded.questions.boxes[0].icon, BoxIcon::None);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });  // a loop that never ends fails, not hangs
    // exec returns 1 only if something asks the loop to exit with code 1 once it runs. Getting 99
    // means only the fallback timer ended it.
    QCOMPARE(QCoreApplication::exec(), 1);
  }

  void remembersTopLeftAndHeight_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("on the screen") << 40 << 30 << QPoint(40, 30);
    // A remembered place off every screen is not used; the window lands at the fixed point given
    // here instead.
    QTest::newRow("off every screen") << -40000 << 30 << QPoint(229, 180);
  }
  void remembersTopLeftAndHeight() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(QPoint, expected);
    RecordedHost recorded;
    // Only left, top and height are stored. The width always comes from kDesignSize, whatever the
    // window was resized to.
    recorded.settings = {{"MainFormLeft", left}, {"MainFormTop", top}, {"MainFormHeight", 760}};
    {
      MainWindow window(recorded.host(shippedEditorFiles()));
      QCOMPARE(window.pos(), expected);
      QCOMPARE(window.height(), 760);
      QCOMPARE(window.width(), MainWindow::kDesignSize.width());
      window.move(60, 50);
      window.resize(1400, 720);
      window.close();
    }
    QCOMPARE(recorded.settings.value("MainFormLeft"), 60);
    QCOMPARE(recorded.settings.value("MainFormTop"), 50);
    QCOMPARE(recorded.settings.value("MainFormHeight"), 720);
    MainWindow again(recorded.host(shippedEditorFiles()));
    QCOMPARE(again.pos(), QPoint(60, 50));
    QCOMPARE(again.size(), QSize(MainWindow::kDesignSize.width(), 720));
  }

  void statusBarShowsTheHintUnderTheMouseAndEveryControlHasAName() {
    RecordedHost recorded;
    MainWindow window(recorded.host(shippedEditorFiles()));
    const QList<std::pair<QWidget*, QString>> hints{
        {window.connectButton, "Connect to Zarvox.5 by MIDI/USB or FTDI Cable"},
        {window.closeButton, "Close Connection"},
        {window.getAllButton, "Get all parameter values from Zarvox.5 and set to table"},
        {window.getGroupButton, "Get highlighted group values from Zarvox.5"},
        {window.setGroupButton, "Send highlighted group values to Zarvox.5 (volatile, not stored permanently)"},
        {window.logWindowButton, "Show Log Window with Zarvox.5 responses and debug messages"},
        {window.storeGroupButton, "Store highlighted param group to EEPROM as tartup Defaults"},
        {window.paramGrid->viewport(),
         "Parameter settings - Click on value to edit and to activate group. Press ENTER to send numeric values"},
    };
    // Synthetic Enter and Leave events stand in for the mouse: entering shows the hint in the
    // status bar, and leaving clears it.
    for (const auto& [widget, hint] : hints) {
      QEvent enter(QEvent::Enter);
      QCoreApplication::sendEvent(widget, &enter);
      QCOMPARE(window.statusBar()->currentMessage(), hint);
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(widget, &leave);
      QCOMPARE(window.statusBar()->currentMessage(), QString());
    }
    QCOMPARE(window.helpButton->text(), QString("Help"));
    // This window offers no update panel button.
    QVERIFY(window.buttonByCaption("Update/Finalize Panel") == nullptr);

    QStringList unnamed;
    const auto controls = window.findChildren<QWidget*>();
    for (QWidget* w : controls) {
      // Buttons, combo boxes, sliders, tables, group boxes and labels count as controls, except
      // labels inside the status bar.
      const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QSlider*>(w) ||
                           qobject_cast<QTableView*>(w) || qobject_cast<QGroupBox*>(w) ||
                           (qobject_cast<QLabel*>(w) && w->parent() != window.statusBar());
      // Parts that the toolkit builds inside a view (header and corner buttons) carry the view's name.
      if (!control || w->parentWidget()->inherits("QAbstractItemView") || w->inherits("QHeaderView")) continue;
      // Each widget without an accessible name is recorded by class and object name, so the
      // failure message lists every one.
      if (w->accessibleName().isEmpty()) unnamed << QString(w->metaObject()->className()) + " " + w->objectName();
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));

    // Help opens help_editor.txt from the description folder, titled "Editor Help", through the
    // host.
    window.helpButton->click();
    QCOMPARE(recorded.helpShown, QStringList({shippedEditorFiles() + "help_editor.txt", "Editor Help"}));
    window.logWindowButton->click();
    QCOMPARE(recorded.logWindowShown, 1);
  }

  // The shipped description's tabs are "Button" rows; the panel's colours show on them, off and on.
  void onOffPanelShowsItsColoursOnATab() {
    RecordedHost recorded;
    MainWindow window(recorded.host(shippedEditorFiles()));
    ParamEditor& editor = window.paramEditor();
    const int tab = editor.table.rowOfParam(1128);
    QCOMPARE(editor.table.rowItem(tab).edit_type, et_button);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const auto& [value, background, caption] :
         {std::tuple{0, QRgb(0x004000), QRgb(0x808080)}, std::tuple{255, QRgb(0x00FF00), QRgb(0xFFFBF0)}}) {
      int32_t param = 1128, v = value;
      // Feeds parameter 1128 a value as if it had come from the module, with no link open.
      editor.exchange.OnParamReceived(param, v);
      QVERIFY(window.selectRow(tab + 1));  // the panel loads from the row as it is selected
      QVERIFY(window.selectRow(tab));
      OnOffPanel* panel = window.cellEditors->onOffPanel;
      QVERIFY(panel->isVisible());
      QCOMPARE(panel->text(), QString(value ? "ON" : "OFF"));
      // More than half the panel must be background colour; e.g. a 60×20 panel needs over 600 of
      // its 1200 pixels.
      QVERIFY(paintedPixels(panel, background) > panel->width() * panel->height() / 2);
      QVERIFY(paintedPixels(panel, caption) > 0);
    }
  }

  void gridColumnsResizeTheLastStretchesAndANarrowWindowScrolls() {
    RecordedHost recorded;
    MainWindow window(recorded.host(shippedEditorFiles()));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ParamGrid& grid = *window.paramGrid;
    QHeaderView* header = grid.horizontalHeader();
    const auto lastReachesTheEdge = [&] {
      // The last column ends exactly at the viewport's right edge, which means it has stretched to
      // fill the leftover width.
      return grid.columnViewportPosition(ParamTable::ColFree) + grid.columnWidth(ParamTable::ColFree) == grid.viewport()->width();
    };
    QVERIFY(grid.viewport()->width() > 881);  // the design widths added up
    QVERIFY(lastReachesTheEdge());
    QVERIFY(grid.columnWidth(ParamTable::ColFree) > 70);
    QVERIFY(!grid.horizontalScrollBar()->isVisible());

    // A drag on the header's border right of "Max" widens that column; the value cell's editor follows.
    QVERIFY(window.selectRow(window.paramEditor().table.rowOfParam(1000)));
    // The last pixel of the Max section, where the header starts a resize drag.
    const int border = header->sectionViewportPosition(ParamTable::ColMax) + header->sectionSize(ParamTable::ColMax) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, y));
    QTest::mouseMove(header->viewport(), QPoint(border + 40, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border + 40, y));
    // Max was 47 pixels wide before the 40-pixel drag.
    QCOMPARE(grid.columnWidth(ParamTable::ColMax), 47 + 40);
    // The last column gives up width, so the columns still end at the edge.
    QVERIFY(lastReachesTheEdge());
    header->resizeSection(ParamTable::ColValue, 200);
    // After the value column widens, the track bar's right edge follows the value cell of the
    // current row.
    QCOMPARE(window.cellEditors->valueTrackBar->geometry().right(), grid.valueCellRect(grid.currentIndex().row()).right());

    // Narrower than the columns: a horizontal scroll bar brings the rest into view.
    window.resize(window.minimumWidth(), window.height());
    // QTRY waits because the layout after a resize is not applied at once.
    QTRY_VERIFY(grid.horizontalScrollBar()->isVisible());
    QVERIFY(grid.viewport()->width() < 881);
    // Scrolled fully right, the last column again ends at the viewport's right edge.
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    QCOMPARE(grid.columnViewportPosition(ParamTable::ColFree) + grid.columnWidth(ParamTable::ColFree), grid.viewport()->width());
  }

  void helpAndFreeTextsShowWholeAsTheCellsTooltip_data() {
    QTest::addColumn<int>("column");
    QTest::newRow("help text") << int(ParamTable::ColHelp);
    QTest::newRow("free text") << int(ParamTable::ColFree);
  }
  void helpAndFreeTextsShowWholeAsTheCellsTooltip() {
    QFETCH(int, column);
    RecordedHost recorded;
    MainWindow window(recorded.host(shippedEditorFiles()));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ParamGrid& grid = *window.paramGrid;
    const ParamTable& table = window.paramEditor().table;
    const QModelIndex index = table.index(table.rowOfParam(1076), column);  // "Upper Attack"
    const QString text = index.data().toString();
    // Makes sure the text is wider than its column, so the tooltip is the only place it shows
    // whole.
    QVERIFY(grid.fontMetrics().horizontalAdvance(text) > grid.columnWidth(column));  // cut off in its cell
    // The free column may lie outside the viewport, so the cell is scrolled into view before its
    // centre is taken.
    grid.scrollTo(index);
    const QPoint at = grid.visualRect(index).center();
    // A synthetic help event at the cell's centre, with both the viewport and the global positions
    // filled in.
    QHelpEvent tip(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(grid.viewport(), &tip);
    // The tooltip appears asynchronously, so the check polls for it.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), text);
    // Hidden so the next data row does not find this tooltip still up.
    QToolTip::hideText();
  }

  void busyLampLetsEventsRun() {
    RecordedHost recorded;
    MainWindow window(recorded.host(shippedEditorFiles()));
    bool ran = false;
    // The single shot is only queued; it runs when events are next processed.
    QTimer::singleShot(0, [&] { ran = true; });
    window.SetEditorBusy(true);
    // The flag is set by the time SetEditorBusy(true) returns, so turning the busy lamp on
    // processes pending events.
    QVERIFY(ran);
    QCOMPARE(window.busyLamp->colour(), QRgb(0xFF1000));
    window.SetEditorBusy(false);
    QCOMPARE(window.busyLamp->colour(), QRgb(0x200000));
  }
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
