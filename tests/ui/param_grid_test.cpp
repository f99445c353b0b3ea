// The parameter grid: its editors and where they lie, what an edit sends to the module,
// the painting, the selection's labels, the Enter key and the jump buttons.
#include "editor/ui/cell_editors.h"
#include "editor/ui/jump_panel.h"
#include "editor/ui/main_window.h"
#include "editor/ui/on_off_panel.h"
#include "editor/ui/param_grid.h"
#include "editor/ui/param_grid_delegate.h"
#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "link/reply_parse.h"
#include "link/serial/serial_line.h"
#include "tests/support/desktop_look.h"
#include "tests/support/link_reset.h"
#include "tests/ui/main_window_fixture.h"

#include <QApplication>
#include <cmath>
#include <csignal>
#include <map>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QWheelEvent>
#include <QtTest>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// Rows of the description file the window loads. Row 0 names the columns, and each "#" row is a
// group header whose fourth field is the section caption. So the groups here are 1000..1007, 1498
// alone, 1256..1257 and 1100..1101. The storage keys decide the colours and store labels checked
// below. An empty Max stands for 255 and an empty edit type for no editor.
const QStringList kParams{
    "Number,Name,Value,\"Storage Key\",Max,\"Edit Type\",\"Help Text\",\"Free Text\"",
    "#,\"Head A\",,\"Upper DB\",,,\"Help of the header\",",
    "1000,\"Track one\",50,eep_1,100,Track,\"Help of 1000\",",
    "1001,\"Track no max\",10,eep_2,,Track,,",
    "1002,Switch,0,init_1,,Button,,",
    "1003,Bits,5,valid_upper,255,Bits,,",
    "1004,Choice,1,preset_valid_3,,DropDown,,",
    "1005,\"Button assign\",0,eep_3,,DropDownBtn,,",
    "1006,\"Analog assign\",12,eep_4,,DropDownADC,,",
    "1007,Plain,7,,,,\"Plain help\",",
    "#,\"Head B\",,\"Lower DB\",,,,",
    "1498,\"Preset mask\",0,init_2,255,Bits,,",
    "#,Temporary,,\"Temp Values\",,,,",
    "1256,\"Temp one\",0,,,,,",
    "1257,\"Temp two\",0,,,,,",
    "#,Lone,,\"Pedal DB\",,,,",
    "1100,\"Only row\",3,eep_5,,,,",
    "1101,Tail,0,\"System Inits\",,,,",
};
// Each entry is "number,name". Entry -1 is listed as "-", and the others as the number, two spaces
// and the name, so value 12 selects index 1.
const QStringList kAnalog{"-1,None", "12,Swell", "40,Knob"};
const QStringList kButtons{"-1,None", "12,Pedal", "40,Knob"};
// Every entry is keyed to #1004. The item's index is the value sent, so the first item sends 0.
const QStringList kDropDowns{"1004,Alpha", "1004,Beta", "1004,Gamma"};

// How many pixels of a cell are exactly this colour.
int pixelsOf(ParamGrid& grid, int row, int column, QRgb colour) {
  // The cell is taken in viewport coordinates, because the grab is made of the viewport and not of
  // the whole grid.
  const QRect cell = grid.visualRect(grid.model()->index(row, column));
  const QImage image = grid.viewport()->grab(cell).toImage();
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == colour;
  return count;
}

}  // namespace

// Checks the parameter grid against the counting simulator. Every case gets a fresh simulator,
// editor folder, host and window from init(), and cleanup() tears them down again.
class ParamGridTest : public QObject {
  Q_OBJECT

private:
  // The simulated module. Its settingsSinceLastCall() returns the "param=value" settings received
  // since the previous call, so each call also clears that list.
  std::unique_ptr<CountingSim> sim;
  std::unique_ptr<EditorFolder> folder;
  std::unique_ptr<RecordedHost> recorded;
  std::unique_ptr<LogCapture> log;
  std::unique_ptr<MainWindow> window;
  // The value of each row and the text of its value cell, as loaded from the file before any link.
  // Both are indexed by table row, and row 0 is the column-name row.
  QList<int> fileValues;
  QStringList fileCells;

  ParamTable& table() { return window->paramEditor().table; }
  int rowOf(int param) { return table().rowOfParam(param); }
  QString shown(int param) { return table().cell(ParamTable::ColValue, rowOf(param)); }
  CellEditors& editors() { return *window->cellEditors; }
  // Asserts through both the window and the editor's selection model, so a refused or redirected
  // selection fails the case where it happens.
  void select(int row) {
    QVERIFY(window->selectRow(row));
    QCOMPARE(window->paramEditor().selection.SelectedRow(), row);
  }
  // Shows a value in the table as a received one would, without sending it.
  void receive(int param, int value) {
    // Copied to int32_t locals for the OnParamReceived call. That call is the same path a value
    // read from the module takes.
    int32_t p = param, v = value;
    window->paramEditor().exchange.OnParamReceived(p, v);
  }

  // The panel as painted over the grid: mostly its background, with its caption in the text colour.
  void checkOnOffLook(bool on) {
    // The panel must be mostly background, so more than half its area is checked against the
    // background colour. Any pixel of the caption colour is enough to count as the caption.
    QWidget* panel = editors().onOffPanel;
    const int area = panel->width() * panel->height();
    QVERIFY2(paintedPixels(panel, on ? 0x00FF00 : 0x004000) > area / 2, on ? "ON background" : "OFF background");
    QVERIFY2(paintedPixels(panel, on ? 0xFFFBF0 : 0x808080) > 0, on ? "ON caption" : "OFF caption");
  }

private slots:
  // The simulator must be running before the window connects to it. fileValues and fileCells are
  // taken before connecting, since connecting and reading overwrite the table.
  void init() {
    sim = std::make_unique<CountingSim>();
    QVERIFY(sim->process().started());
    folder = std::make_unique<EditorFolder>(kParams, kAnalog, kButtons, kDropDowns);
    recorded = std::make_unique<RecordedHost>();
    log = std::make_unique<LogCapture>();
    window = std::make_unique<MainWindow>(recorded->host(folder->path()));
    QVERIFY(window->editorFilesLoaded());
    fileValues.clear();
    fileCells.clear();
    // Records every row, headers and row 0 included, so that rows and indexes stay aligned.
    for (int row = 0; row < table().rows(); ++row) {
      fileValues.append(table().rowItem(row).value);
      fileCells.append(table().cell(ParamTable::ColValue, row));
    }
    connectSerialThroughDialog(*window, sim->process());
    QVERIFY(linkState().Connected);
    // The module starts with the file's values, so that each case knows what the grid shows.
    QString reply;
    // Starts at 1 to skip the column-name row, and leaves out headers, which have no parameter
    // number. Each remaining value is written to the module so that Get All reads back the file's
    // text.
    for (int row = 1; row < table().rows(); ++row)
      if (!table().isGroupHeader(row)) SetParam(table().cellInt(ParamTable::ColNumber, row, 0), fileValues.at(row), 500, reply);
    window->getAllButton->click();
    // After Get All each cell must again show exactly the file's text. Otherwise the module and
    // the file disagree and later cases would start from wrong values.
    for (int row = 1; row < table().rows(); ++row) QCOMPARE(table().cell(ParamTable::ColValue, row), fileCells.at(row));
    sim->settingsSinceLastCall();  // what the connect sent
    log->lines.clear();
  }
  void cleanup() {
    // Teardown runs in the reverse order of init. The window goes while the simulator still runs,
    // the link state is reset, and the simulator is stopped last.
    window.reset();
    log.reset();
    resetLink();
    sim.reset();
  }

  // The value cell of #1003 is 165 by 20 pixels. Every editor is placed relative to its left edge
  // and to the row's top.
  void eachEditorLiesOverTheValueCell() {
    const ParamGrid& grid = *window->paramGrid;
    select(rowOf(1003));
    const QRect cell = grid.valueCellRect(rowOf(1003));
    QCOMPARE(cell.size(), QSize(165, 20));
    // 13-pixel boxes 14 apart, 3 below the top, the first 41 from the left; bits 3..0 one further.
    const int lefts[8] = {41, 55, 69, 83, 98, 112, 126, 140};
    // k walks the boxes from left to right while the bit index runs from 7 down to 0. So bit 7
    // sits at 41 and bit 0 at 140, ending at 153 inside the 165-pixel cell.
    for (int k = 0; k < 8; ++k) {
      QCheckBox* box = editors().bitBoxes[7 - k];
      QVERIFY(box->isVisible());
      QCOMPARE(box->geometry(), QRect(cell.left() + lefts[k], cell.top() + 3, 13, 13));
    }
    QCOMPARE(editors().bitBoxes[7]->toolTip(), QString("Bit 7 (MSB)"));
    QCOMPARE(editors().bitBoxes[3]->toolTip(), QString("Bit 3"));
    QCOMPARE(editors().bitBoxes[0]->toolTip(), QString("Bit 0 (LSB)"));
    QVERIFY(!editors().valueTrackBar->isVisible());

    struct Case {
      int param;
      QWidget* editor;
      QRect place;
    };
    // y is 0 here because each expected place is moved to its row's top at the comparison.
    const int x = cell.left(), y = 0;
    const Case cases[] = {
        {1000, editors().valueTrackBar, QRect(x + 33, y, 132, 20)},
        {1002, editors().onOffPanel, QRect(x + 55, y, 55, 20)},
        {1004, editors().dropDownList, QRect(x + 33, y, 132, 20)},
        {1005, editors().buttonAssignList, QRect(x + 33, y, 132, 20)},
        {1006, editors().analogAssignList, QRect(x + 33, y, 132, 20)},
    };
    const QList<QWidget*> all{editors().valueTrackBar, editors().onOffPanel, editors().dropDownList, editors().buttonAssignList,
                              editors().analogAssignList};
    for (const Case& c : cases) {
      select(rowOf(c.param));
      const QRect at = grid.valueCellRect(rowOf(c.param));
      QCOMPARE(c.editor->geometry(), c.place.translated(0, at.top()));
      // Exactly one editor of the five is shown for each edit type, and the bit boxes stay hidden.
      for (QWidget* other : all) QCOMPARE(other->isVisible(), other == c.editor);
      QVERIFY(!editors().bitBoxes[0]->isVisible());
    }
    QCOMPARE(editors().valueTrackBar->toolTip(), QString("Drag to change value"));
    QCOMPARE(editors().onOffPanel->toolTip(), QString("Click to toggle value"));
    QCOMPARE(editors().dropDownList->maxVisibleItems(), 32);
    QCOMPARE(editors().buttonAssignList->maxVisibleItems(), 16);
    QVERIFY(!editors().dropDownList->isEditable() && !editors().analogAssignList->isEditable());

    // With no edit type, none of the five editors is shown.
    select(rowOf(1007));  // no edit type
    for (QWidget* other : all) QVERIFY(!other->isVisible());
  }

  void loadingAnEditorSendsNothing() {
    // Values no editor can show, as the table may hold them after a group was typed and set.
    table().setRowValue(rowOf(1000), 150);
    table().setRowValue(rowOf(1003), 300);
    table().setRowValue(rowOf(1004), 200);
    table().setRowValue(rowOf(1005), 77);
    // Selecting a row loads its editor. The editor is set to the row's value, and that load must
    // not echo back to the module as an edit.
    for (int param : {1000, 1001, 1002, 1003, 1004, 1005, 1006}) select(rowOf(param));
    QCOMPARE(sim->settingsSinceLastCall(), QStringList());
    // The cells keep their text even though no editor can show these values.
    QCOMPARE(shown(1000), QString("150"));
    QCOMPARE(shown(1003), QString("300"));
    QCOMPARE(shown(1004), QString("200"));

    select(rowOf(1000));
    QCOMPARE(editors().valueTrackBar->maximum(), 100);
    // 150 is held at the bar's maximum of 100.
    QCOMPARE(editors().valueTrackBar->value(), 100);
    select(rowOf(1001));  // column 4 empty: the bar's maximum is 0 while the row's max is 255
    QCOMPARE(editors().valueTrackBar->maximum(), 0);
    QCOMPARE(table().rowItem(rowOf(1001)).max, 255);
    select(rowOf(1003));
    int boxes = 0;
    // The boxes rebuilt as a number: 300 & 0xFF = 44, so only bits 2, 3 and 5 are checked.
    for (int bit = 0; bit < 8; ++bit) boxes |= editors().bitBoxes[bit]->isChecked() << bit;
    QCOMPARE(boxes, 300 & 0xFF);
    QVERIFY(editors().BitsArmed());
    select(rowOf(1004));
    QCOMPARE(editors().dropDownList->count(), 3);
    // 200 matches no item, so nothing is selected. An index of -1 also means that any later choice
    // is a change that sends.
    QCOMPARE(editors().dropDownList->currentIndex(), -1);
    select(rowOf(1005));
    // Value 77 is not in the button list, so no item is selected.
    QCOMPARE(editors().buttonAssignList->currentIndex(), -1);
    QCOMPARE(editors().buttonAssignList->itemText(0), QString("-"));
    QCOMPARE(editors().buttonAssignList->itemText(1), QString("12  Pedal"));
    select(rowOf(1006));
    // Value 12 is "Swell", the second entry of kAnalog.
    QCOMPARE(editors().analogAssignList->currentIndex(), 1);
    QCOMPARE(sim->settingsSinceLastCall(), QStringList());
  }

  void eachUserActionSendsOneValue() {
    select(rowOf(1000));
    editors().valueTrackBar->setFocus();
    // The file value is 50, so one step makes 52.
    QTest::keyClick(editors().valueTrackBar, Qt::Key_Right);  // a small step is 2
    QCOMPARE(sim->settingsSinceLastCall(), QStringList{"1000=52"});
    QCOMPARE(moduleValue(1000), 52);

    select(rowOf(1002));
    QTest::mouseClick(editors().onOffPanel, Qt::LeftButton);
    // From 0 a click sends 255 and shows ON with tag 1. A second click sends 0 and shows OFF.
    QCOMPARE(sim->settingsSinceLastCall(), QStringList{"1002=255"});
    QCOMPARE(editors().onOffPanel->text(), QString("ON"));
    QCOMPARE(editors().onOffPanel->tag(), 1);
    checkOnOffLook(true);
    QTest::mouseClick(editors().onOffPanel, Qt::LeftButton);
    QCOMPARE(sim->settingsSinceLastCall(), QStringList{"1002=0"});
    QCOMPARE(editors().onOffPanel->text(), QString("OFF"));
    checkOnOffLook(false);

    select(rowOf(1003));  // shows 5
    editors().bitBoxes[7]->click();
    // 5 is bits 0 and 2. Bit 7 adds 128, so 133 is sent.
    QCOMPARE(sim->settingsSinceLastCall(), QStringList{"1003=133"});

    // The table shows 200 and the list has no item selected, so Home to the first item is a change
    // and sends 0.
    table().setRowValue(rowOf(1004), 200);
    select(rowOf(1004));
    QTest::keyClick(editors().dropDownList, Qt::Key_Home);  // the first item
    QCOMPARE(sim->settingsSinceLastCall(), QStringList{"1004=0"});
    QTest::keyClick(editors().dropDownList, Qt::Key_Down);
    QCOMPARE(sim->settingsSinceLastCall(), QStringList{"1004=1"});

    select(rowOf(1005));
    QTest::keyClick(editors().buttonAssignList, Qt::Key_Home);  // "-" assigns nothing
    // The row holds 0, which is not in the list. Home picks "-", which sends -1.
    QCOMPARE(sim->settingsSinceLastCall(), QStringList{"1005=-1"});
    select(rowOf(1006));
    QTest::keyClick(editors().analogAssignList, Qt::Key_Down);
    // From "Swell" (12), Down picks "Knob", the next entry, and 40 is sent and shown.
    QCOMPARE(sim->settingsSinceLastCall(), QStringList{"1006=40"});
    QCOMPARE(shown(1006), QString("40"));
  }

  // Each editor is looked up by its object name among the viewport's children.
  void wheelScrollsTheGridUntilTheEditorIsClickedInto_data() {
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("editorName");
    QTest::newRow("track bar") << 1000 << "valueTrackBar";
    QTest::newRow("drop-down") << 1004 << "dropDownList";
    QTest::newRow("button assign") << 1005 << "buttonAssignList";
    QTest::newRow("analog assign") << 1006 << "analogAssignList";
  }
  void wheelScrollsTheGridUntilTheEditorIsClickedInto() {
    QFETCH(int, param);
    QFETCH(QString, editorName);
    ParamGrid& grid = *window->paramGrid;
    // The window must be shown and active, since the outcome depends on which widget has keyboard
    // focus.
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Six rows are shorter than the table, so the vertical scroll bar gets a range to scroll.
    grid.setMaximumHeight(6 * ParamGrid::kRowHeight);  // short enough to scroll
    QTRY_VERIFY(grid.verticalScrollBar()->maximum() > 0);
    select(rowOf(param));
    grid.scrollRowToTop(rowOf(param));
    const int top = grid.verticalScrollBar()->value();
    auto* editor = grid.viewport()->findChild<QWidget*>(editorName);
    QVERIFY(editor && editor->isVisible());
    // The grid holds focus, not the editor, for the first notch.
    grid.setFocus(Qt::OtherFocusReason);
    const QString before = shown(param);
    auto notch = [&](QWidget* over) {
      const QPointF at = QRectF(over->rect()).center();
      // A single notch of -120 in angle delta, with no pixel delta, scrolls the grid down, so the
      // scroll value grows.
      QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                        false);
      QApplication::sendEvent(over, &wheel);
    };

    // While the editor lacks focus, the wheel goes to the grid. The grid scrolls, and the value,
    // the module and the sent settings stay as they were.
    notch(editor);
    QVERIFY(grid.verticalScrollBar()->value() > top);
    QCOMPARE(sim->settingsSinceLastCall(), QStringList());
    QCOMPARE(shown(param), before);
    QCOMPARE(moduleValue(param), before.toInt());

    grid.scrollRowToTop(rowOf(param));
    QTRY_VERIFY(editor->isVisible() && !editor->geometry().isEmpty());
    QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, editor->rect().center());
    // A click on a combo box opens its popup. Escape closes it so that focus can settle on the
    // editor.
    if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_VERIFY(editor->hasFocus());
    sim->settingsSinceLastCall();  // a click on the track bar's groove may step it
    const int scrolledTo = grid.verticalScrollBar()->value();
    const QString clicked = shown(param);
    // With focus, the same notch is taken by the editor. Exactly one setting is sent, equal to the
    // new shown value, and the grid does not scroll.
    notch(editor);
    const QStringList sent = sim->settingsSinceLastCall();
    QCOMPARE(sent, QStringList{QString::number(param) + u'=' + shown(param)});
    QVERIFY(shown(param) != clicked);
    QCOMPARE(grid.verticalScrollBar()->value(), scrolledTo);
  }

  void enterSendsTheTypedValueButNeverText_data() {
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("warning");
    // Row 1007 has no editor, so its value can only be typed.
    QTest::newRow("number") << 1007 << "77" << QStringList{"1007=77"} << QString();
    QTest::newRow("text") << 1007 << "abc" << QStringList{}
                          << "### WARNING: Value \"abc\" of #1007 is not a number; nothing sent.";
    // Param 0 stands for the first group header, table row 1.
    QTest::newRow("header row") << 0 << "12" << QStringList{} << QString();
  }
  void enterSendsTheTypedValueButNeverText() {
    QFETCH(int, param);
    QFETCH(QString, typed);
    QFETCH(QStringList, sent);
    QFETCH(QString, warning);
    const int row = param ? rowOf(param) : 1;
    select(row);
    ParamGrid& grid = *window->paramGrid;
    grid.setFocus();
    // The first character goes to the grid, which opens a line edit on the cell. The remaining
    // characters go to that line edit.
    QTest::keyClick(&grid, typed.at(0).toLatin1());  // typing opens the cell
    auto* cellEdit = grid.viewport()->findChild<QLineEdit*>();
    QVERIFY(cellEdit);
    QTest::keyClicks(cellEdit, typed.mid(1));
    QTest::keyClick(cellEdit, Qt::Key_Return);  // the cell takes the text once events run
    // The cell takes the typed text in every row here, even text and header rows, while what is
    // sent depends on the row.
    QTRY_COMPARE(table().cell(ParamTable::ColValue, row), typed);
    QCOMPARE(sim->settingsSinceLastCall(), sent);
    QCOMPARE(log->has(warning), !warning.isEmpty());
    if (!warning.isEmpty()) QVERIFY(log->has(warning));
    // Text that is not sent leaves the row's value; a sent value becomes it.
    QCOMPARE(table().rowItem(row).value, param != 1007 ? 0 : sent.isEmpty() ? 7 : 77);
  }

  void aTypedValueOutsideTheRowsRangeIsNotSent_data() {
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("status");
    // #1000's Max column is 100, so 100 is sent and 150 is refused.
    QTest::newRow("above max") << 1000 << "150"
                               << ""
                               << "#1000: \"150\" is not a number in 0..100; nothing sent.";
    QTest::newRow("max") << 1000 << "100"
                         << "1000=100"
                         << "";
    // #1007 has no Max, so its range is 0..255.
    QTest::newRow("negative") << 1007 << "-3"
                              << ""
                              << "#1007: \"-3\" is not a number in 0..255; nothing sent.";
    QTest::newRow("above the default max") << 1007 << "256"
                                           << ""
                                           << "#1007: \"256\" is not a number in 0..255; nothing sent.";
    // The assign rows also accept -1, the "-" entry, so their range starts at -1 and -2 is
    // refused.
    QTest::newRow("assign nothing") << 1005 << "-1"
                                    << "1005=-1"
                                    << "";
    QTest::newRow("below an assign row") << 1005 << "-2"
                                         << ""
                                         << "#1005: \"-2\" is not a number in -1..255; nothing sent.";
  }
  void aTypedValueOutsideTheRowsRangeIsNotSent() {
    QFETCH(int, param);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QFETCH(QString, status);
    const int row = rowOf(param);
    const QString before = shown(param);
    select(row);
    ParamGrid& grid = *window->paramGrid;
    grid.setFocus();
    QTest::keyClick(&grid, typed.at(0).toLatin1());
    auto* cellEdit = grid.viewport()->findChild<QLineEdit*>();
    QVERIFY(cellEdit);
    QTest::keyClicks(cellEdit, typed.mid(1));
    // QPointer because the line edit may be deleted when editing ends. The wait then takes either
    // a deleted or a hidden editor.
    const QPointer<QLineEdit> typing(cellEdit);
    QTest::keyClick(cellEdit, Qt::Key_Return);
    QTRY_VERIFY(!typing || !typing->isVisible());
    QCOMPARE(sim->settingsSinceLastCall(), sent.isEmpty() ? QStringList() : QStringList{sent});
    if (sent.isEmpty()) {
      // A refused value goes back to its earlier text, and the module keeps its value.
      QCOMPARE(shown(param), before);
      QCOMPARE(moduleValue(param), before.toInt());
      // The status message also appears in the log under the warning prefix.
      QCOMPARE(window->statusBar()->currentMessage(), status);
      QVERIFY(log->has("### WARNING: " + status));
    } else {
      QVERIFY2(log->has("# Set #" + sent), qPrintable(log->lines.join('|')));
    }
  }

  void aGroupWithACellThatIsNoValueSendsNothing_data() {
    QTest::addColumn<bool>("store");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Set Group, text") << false << "abc";
    QTest::newRow("Set Group, too big") << false << "300";
    QTest::newRow("Store Group Values, text") << true << "abc";
  }
  void aGroupWithACellThatIsNoValueSendsNothing() {
    QFETCH(bool, store);
    QFETCH(QString, typed);
    select(rowOf(1000));
    // With #1000 selected, the group is 1000..1007. #1002 is given a valid "0", so the only
    // failing cell is #1004's.
    table().setCell(ParamTable::ColValue, rowOf(1002), "0");
    table().setCell(ParamTable::ColValue, rowOf(1004), typed);  // a drop-down row of max 255
    QPushButton* button = store ? window->storeGroupButton : window->setGroupButton;
    button->click();
    // One failing cell stops the whole group. Nothing is sent, the status bar and the log give the
    // reason, and no "WEN=1" line is logged.
    QCOMPARE(sim->settingsSinceLastCall(), QStringList());
    const QString why = "Group not sent: #1004: \"" + typed + "\" is not a number in 0..255.";
    QCOMPARE(window->statusBar()->currentMessage(), why);
    QVERIFY(log->has("### ERROR: " + why));
    QVERIFY(!log->has("WEN=1"));

    // Once the cell holds a value, the whole group goes, each value in the log.
    table().setCell(ParamTable::ColValue, rowOf(1004), "2");
    button->click();
    const QStringList sent = sim->settingsSinceLastCall();
    // The group has eight rows, 1000..1007, so eight settings are expected. #1000 still carries
    // its file value of 50.
    QVERIFY2(sent.contains("1004=2") && sent.contains("1000=50") && sent.size() == 8, qPrintable(sent.join('|')));
    for (const QString& line : sent) QVERIFY2(log->has("# Set #" + line), qPrintable(line));
  }

  void valuesNotFromTheModuleShowDimmed() {
    const QRgb dim = ParamGridDelegate::kNotFromModule;
    // The storage key of #1003 is valid_upper.
    const QRgb voice = 0x008080;  // #1003 is stored with the upper voice
    ParamGrid& grid = *window->paramGrid;
    // After init's Get All every value comes from the module. So #1003 is painted in its voice
    // colour, not dimmed, and the source label is empty.
    select(rowOf(1000));
    table().requestRepaint();
    table().flushRepaint();
    QCOMPARE(pixelsOf(grid, rowOf(1003), 2, dim), 0);
    QVERIFY(pixelsOf(grid, rowOf(1003), 2, voice) > 0);
    QTRY_COMPARE(window->valuesSourceLabel->text(), QString());

    // Before the first read the file's values show dimmed.
    RecordedHost other;
    // A second window over the same files and without a link. rowOf() uses the fixture's table,
    // which has the same rows because the files are the same.
    MainWindow fresh(other.host(folder->path()));
    QVERIFY(fresh.editorFilesLoaded());
    for (int param : {1000, 1003, 1498}) {
      QVERIFY2(pixelsOf(*fresh.paramGrid, rowOf(param), 2, dim) > 0, qPrintable(QString::number(param)));
      QCOMPARE(pixelsOf(*fresh.paramGrid, rowOf(param), 2, voice), 0);
    }
    QCOMPARE(fresh.valuesSourceLabel->text(), QString("Values from the description file: not read from a module yet"));

    // A group read that gets nothing while the link stays: its rows dim, the others keep
    // the module's look.
    sim->process().sendSignal(SIGSTOP);
    window->getGroupButton->click();
    sim->process().sendSignal(SIGCONT);
    // 8 is the size of #1000's group, the selected one.
    QTRY_COMPARE(window->valuesSourceLabel->text(), QString("8 values not read from the module (dimmed)"));
    QVERIFY(linkState().Connected);
    table().requestRepaint();
    table().flushRepaint();
    QVERIFY(pixelsOf(grid, rowOf(1003), 2, dim) > 0);
    QCOMPARE(pixelsOf(grid, rowOf(1003), 2, voice), 0);
    // #1256 is in another group, so it keeps the module's look.
    QCOMPARE(pixelsOf(grid, rowOf(1256), 2, dim), 0);

    // A link lost while nothing is read: every row dims, as the module may change unseen.
    QCOMPARE(sim->process().stop(), 0);
    QTRY_COMPARE(window->linkStatusLabel->text(), QString("link lost"));
    // 13 is every parameter row: 8 in 1000..1007, #1498, 1256 and 1257, and 1100 and 1101.
    QTRY_COMPARE(window->valuesSourceLabel->text(), QString("13 values not read from the module (dimmed)"));
    table().requestRepaint();
    table().flushRepaint();
    for (int param : {1000, 1256, 1498, 1101})
      QVERIFY2(pixelsOf(grid, rowOf(param), 2, dim) > 0, qPrintable(QString::number(param)));
  }

  void statusBarNamesTheLinkTheFirmwareAndTheOwner() {
    QString firmware, owner;
    // Reads the firmware and owner straight from the module, to build what the status label must
    // contain.
    QVERIFY(SendCmd("254?", 1000, firmware));
    QVERIFY(SendCmd("9990?", 1000, owner));
    QVERIFY(!owner.trimmed().isEmpty());
    const QString shownLink = window->linkStatusLabel->text();
    QVERIFY2(shownLink.startsWith("FTDI cable"), qPrintable(shownLink));
    // The firmware reply is shown as its leading number with two decimals.
    QVERIFY2(shownLink.contains(" | firmware " + QString::number(ParseLeadingFloat(firmware), 'f', 2) + " | "),
             qPrintable(shownLink));
    QVERIFY2(shownLink.endsWith(" | owner " + owner.trimmed()), qPrintable(shownLink));

    // Closing the link resets the label. A fresh connect names the cable again, and a reported
    // loss shows "link lost".
    window->closeButton->click();
    QCOMPARE(window->linkStatusLabel->text(), QString("not connected"));
    connectSerialThroughDialog(*window, sim->process());
    QVERIFY(linkState().Connected);
    QVERIFY(window->linkStatusLabel->text().startsWith("FTDI cable"));
    NotifyLinkLost("the cable was pulled");
    QTRY_COMPARE(window->linkStatusLabel->text(), QString("link lost"));
  }

  void enterMovesTheCursorBackToTheValueColumn() {
    ParamGrid& grid = *window->paramGrid;
    select(rowOf(1007));
    // Column 5 is "Edit Type", away from the value column.
    grid.setCurrentIndex(table().index(rowOf(1007), 5));
    QTest::keyClick(&grid, Qt::Key_Return);
    QCOMPARE(grid.currentIndex().column(), 2);
    // Enter returns to column 2 and sends the row's current value, 7 from the file.
    QCOMPARE(sim->settingsSinceLastCall(), QStringList{"1007=7"});
  }

  void headerRowHasNoGroupAndNoEditor() {
    select(rowOf(1000));
    QVERIFY(window->getGroupButton->isEnabled());
    QCOMPARE(window->groupRangeLabel->text(), QString("Group: 1000 to 1007"));
    // #1000's storage key is eep_1, so the store button's text is red.
    QCOMPARE(window->storeGroupButton->palette().color(QPalette::ButtonText), QColor(0xFF0000));  // eep_
    select(1);
    // Row 1 is the "Head A" header. It starts no group, so the group buttons are disabled, no
    // store label is shown and no editor appears.
    QCOMPARE(window->groupRangeLabel->text(), QString("Group: (none selected)"));
    QVERIFY(!window->getGroupButton->isEnabled());
    QVERIFY(!window->setGroupButton->isEnabled());
    QVERIFY(!window->storeHelpLabel->isVisible());
    // The header's own help text is shown.
    QCOMPARE(window->helpTextLabel->text(), QString("Help of the header"));
    for (QWidget* w : {static_cast<QWidget*>(editors().valueTrackBar), static_cast<QWidget*>(editors().onOffPanel),
                       static_cast<QWidget*>(editors().dropDownList), static_cast<QWidget*>(editors().bitBoxes[0])})
      QVERIFY(!w->isVisible());
    QCOMPARE(window->paramNumberLabel->text(), QString("#="));
  }

  void groupOfOneRowIsNotGreenAndSetGroupSendsNothing() {
    ParamGrid& grid = *window->paramGrid;
    select(rowOf(1000));
    // The timer is stopped and the repaint flushed by hand, so the grab below sees a paint made
    // now.
    window->repaintTimer.stop();
    table().requestRepaint();
    table().flushRepaint();
    // #1003 lies in 1000..1007, whose group numbers are painted in the group colour.
    QVERIFY(pixelsOf(grid, rowOf(1003), 0, ParamGridDelegate::kGroupNumber) > 0);
    QCOMPARE(pixelsOf(grid, rowOf(1100), 0, ParamGridDelegate::kGroupNumber), 0);

    select(rowOf(1100));
    QCOMPARE(window->groupRangeLabel->text(), QString("Group: 1100 to 1101"));
    select(rowOf(1256));
    window->setGroupButton->click();
    // The Temporary group sends both of its values as they are in the table.
    QCOMPARE(sim->settingsSinceLastCall(), QStringList({"1256=0", "1257=0"}));

    // #1498 is the only row of its group.
    select(rowOf(1498));
    // A group of one row starts and ends on the same row. Its number is not coloured, and Set
    // Group sends nothing for it.
    QCOMPARE(window->paramEditor().selection.GroupFirstRow(), window->paramEditor().selection.GroupLastRow());
    QCOMPARE(pixelsOf(grid, rowOf(1498), 0, ParamGridDelegate::kGroupNumber), 0);
    window->setGroupButton->click();
    QCOMPARE(sim->settingsSinceLastCall(), QStringList());
  }

  void presetRowColourFollowsTheMaskBit_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QString>("label");
    // #1004's key is preset_valid_3, so bit 3 of #1498 decides: mask 8 has it set and gives black,
    // mask 0 gives red.
    QTest::newRow("bit 3 set") << 8 << QRgb(0x000000) << "Param will be stored to Preset as Bit 3 of Preset Mask #1498 is ON";
    QTest::newRow("mask 0") << 0 << QRgb(0xFF0000)
                            << "Param will be stored to Startup Defaults as Bit 3 of Preset Mask #1498 is OFF";
  }
  void presetRowColourFollowsTheMaskBit() {
    QFETCH(int, mask);
    QFETCH(QRgb, colour);
    QFETCH(QString, label);
    receive(1498, mask == 0 ? 1 : 0);  // a different pair first, so the hook takes the next one
    receive(1498, mask);
    select(rowOf(1004));
    QCOMPARE(window->storeHelpLabel->text(), label);
    QVERIFY(window->storeHelpLabel->isVisibleTo(window.get()));
    for (QLabel* l : {window->storeHelpLabel, window->paramNameLabel, window->paramNumberLabel})
      QCOMPARE(l->palette().color(QPalette::WindowText), QColor(colour));
    // The file value of #1004 is 1.
    QCOMPARE(window->paramNumberLabel->text(), QString("1004=1"));
    QCOMPARE(window->paramNameLabel->text(), QString("Choice"));

    // Not selected, its value is painted bold in that colour; selected, plainly.
    ParamGrid& grid = *window->paramGrid;
    window->repaintTimer.stop();
    // #1007 is selected so that #1004 is painted as an unselected row.
    select(rowOf(1007));
    const QRgb other = colour == 0xFF0000 ? 0x000000 : 0xFF0000;
    QVERIFY(pixelsOf(grid, rowOf(1004), 2, colour) > 0);
    QCOMPARE(pixelsOf(grid, rowOf(1004), 2, other), 0);
    // A row stored nowhere is grey in every column from the value on.
    QVERIFY(pixelsOf(grid, rowOf(1256), 2, ParamGridDelegate::kStoredNowhere) > 0);
  }

  void trackRowShowsItsBar() {
    ParamGrid& grid = *window->paramGrid;
    const QRect cell = grid.visualRect(table().index(rowOf(1000), 1));
    // The bar is drawn in the name column, column 1.
    const QRect bar = ParamGridDelegate::barRect(cell, table().rowItem(rowOf(1000)).scaled_value);
    // Value 50 in a range of 0..100 is 50 of 101 steps, taken over the cell width less 2 pixels.
    QCOMPARE(bar.width(), (cell.width() - 2) * 50 / 101);
    const QImage image = grid.viewport()->grab(cell).toImage();
    const int y = bar.bottom() - cell.top();
    // The bar's last pixel on its bottom line must be the bar colour, and a pixel two further
    // right must not be.
    QCOMPARE(image.pixel(bar.right() - cell.left(), y) & 0xFFFFFF, QRgb(ParamGridDelegate::kBar));
    QVERIFY((image.pixel(bar.right() + 2 - cell.left(), y) & 0xFFFFFF) != QRgb(ParamGridDelegate::kBar));
  }

  // Under a dark Fusion palette every kind of cell reads at 4.5:1 or better on the screen:
  // palette colours by themselves, the fixed colours of values and marks on a ground
  // they read on.
  void darkPaletteKeepsEveryCellReadable_data() {
    QTest::addColumn<int>("param");  // 0: the first header row
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("onBar");
    QTest::newRow("header name") << 0 << 1 << false;
    QTest::newRow("track name over its bar") << 1000 << 1 << true;
    QTest::newRow("track name beside its bar") << 1001 << 1 << false;
    QTest::newRow("plain name") << 1007 << 1 << false;
    QTest::newRow("group number, green") << 1003 << 0 << false;
    QTest::newRow("number of a marked row") << 1005 << 0 << false;
    QTest::newRow("eeprom value, red") << 1000 << 2 << false;
    QTest::newRow("init value, magenta") << 1002 << 2 << false;
    QTest::newRow("voice value, teal") << 1003 << 2 << false;
    QTest::newRow("preset value, black") << 1004 << 2 << false;
    QTest::newRow("value not from the module") << 1100 << 2 << false;
    QTest::newRow("row stored nowhere") << 1256 << 2 << false;
    QTest::newRow("max column") << 1000 << 4 << false;
  }
  void darkPaletteKeepsEveryCellReadable() {
    QFETCH(int, param);
    QFETCH(int, column);
    QFETCH(bool, onBar);
    // The look applies the palette to widgets created from now on. The window already exists, so
    // it is given the palette directly.
    DesktopLook look(darkFusionPalette());
    window->setPalette(darkFusionPalette());  // made before the look: it keeps its palette
    ParamGrid& grid = *window->paramGrid;
    receive(1498, 8);  // #1004's preset bit is set: black
    // Makes #1100's value count as not read from the module, so it is painted dimmed.
    table().setValueFromModule(rowOf(1100), false);
    // Marks #1005, for the "marked row" case.
    window->gridDelegate->setMarkedRows({rowOf(1005)});
    select(rowOf(1007));
    window->repaintTimer.stop();
    table().requestRepaint();
    table().flushRepaint();

    const int row = param ? rowOf(param) : 1;
    const QRect cell = grid.visualRect(table().index(row, column));
    QRect area(QPoint(0, 0), cell.size());
    // For the name over its bar, only the bar's area is measured, moved into the grab's own
    // coordinates.
    if (onBar) area = ParamGridDelegate::barRect(cell, table().rowItem(row).scaled_value).translated(-cell.topLeft());
    const double ratio = textContrast(grid.viewport()->grab(cell).toImage(), area);
    // 4.5:1 is the usual contrast minimum for normal text.
    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));

    // The selected row's labels keep its store colour (black here) and read too.
    QCOMPARE(window->paramNameLabel->palette().color(QPalette::WindowText), QColor(Qt::black));
    const QImage label = window->paramNameLabel->grab().toImage();
    // The name label is measured over its whole area.
    QVERIFY2(textContrast(label, label.rect()) >= 4.5, qPrintable(QString::number(textContrast(label, label.rect()))));
  }

  void jumpsSelectTheSectionAndReadTemporaryValues() {
    ParamGrid& grid = *window->paramGrid;
    JumpPanel& jumps = *window->jumpPanel;
    // The panel has 27 buttons, each carrying a tag.
    QCOMPARE(jumps.buttons.size(), 27);
    QCOMPARE(jumps.button("Tabs")->toolTip(), QString("Will jump in table to this section"));
    QCOMPARE(JumpPanel::tagOf(jumps.button("Tabs")), 10);
    QCOMPARE(JumpPanel::tagOf(jumps.button("ScanVib Setup")), 11);
    QCOMPARE(JumpPanel::tagOf(jumps.button("Preset Number")), 1268);

    jumps.button("Lower DB")->click();
    // A section's jump selects the section's first parameter row and puts the cursor in its value
    // column.
    QCOMPARE(window->paramEditor().selection.SelectedRow(), rowOf(1498));
    QCOMPARE(grid.currentIndex(), table().index(rowOf(1498), 2));

    // The section's values come from the module.
    QString reply;
    // The module gets values that differ from the table's zeros. Seeing 9 and 4 afterwards proves
    // the jump read the group.
    SetParam(1256, 9, 500, reply);
    SetParam(1257, 4, 500, reply);
    sim->settingsSinceLastCall();
    jumps.button("Temp Values")->click();
    QCOMPARE(window->paramEditor().selection.SelectedRow(), rowOf(1256));
    QCOMPARE(shown(1256), QString("9"));
    QCOMPARE(shown(1257), QString("4"));
    QVERIFY(log->has("# Receive Param Group from 1256 to 1257"));

    // A caption on the last row leaves the grid where it is.
    const QModelIndex before = grid.currentIndex();
    const int scrolled = grid.verticalScrollBar()->value();
    // "System Inits" is the storage key of #1101, the table's last row. The selection, the cursor
    // and the scroll position all stay put.
    jumps.button("System Inits")->click();
    QCOMPARE(grid.currentIndex(), before);
    QCOMPARE(grid.verticalScrollBar()->value(), scrolled);
    QCOMPARE(window->paramEditor().selection.SelectedRow(), rowOf(1256));

    // "PHR Setup" and "ScanVib Setup" ask for their activity first.
    SetParam(1410, 3, 500, reply);
    SetParam(1409, 2, 500, reply);
    const QString vibratoBefore = jumps.vibratoActiveLabel->text();
    QVERIFY(vibratoBefore != "Active: 2");
    jumps.button("PHR Setup")->click();
    QCOMPARE(jumps.phrActiveLabel->text(), QString("Active: 3"));
    // Each button reads only its own value, so the vibrato label is unchanged after the PHR jump.
    QCOMPARE(jumps.vibratoActiveLabel->text(), vibratoBefore);
    jumps.button("ScanVib Setup")->click();
    QCOMPARE(jumps.vibratoActiveLabel->text(), QString("Active: 2"));
    // These are only the two SetParam calls. The jump clicks themselves add no setting.
    QCOMPARE(sim->settingsSinceLastCall(), QStringList({"1410=3", "1409=2"}));
  }
};

QTEST_MAIN(ParamGridTest)
#include "param_grid_test.moc"
