// Find above the grid and the keyboard: the rows a find leaves on the screen, jumps, groups
// and editors on a found view, the Tab order and shortcuts, and a session with keys alone.
#include "editor/ui/cell_editors.h"
#include "editor/ui/find_bar.h"
#include "editor/ui/jump_panel.h"
#include "editor/ui/main_window.h"
#include "editor/ui/on_off_panel.h"
#include "editor/ui/param_grid.h"
#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "link/ui/deviceselect.h"
#include "maintenance/maintenance.h"
#include "maintenance/ui/update_panel.h"
#include "shell/ui/help_viewer.h"
#include "shell/ui/log_window.h"
#include "tests/shell/temp_settings.h"
#include "tests/support/link_reset.h"
#include "tests/ui/main_window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace zarvox;
using namespace zarvox::test;

namespace {

const QStringList kParams{
    "Number,Name,Value,\"Storage Key\",Max,\"Edit Type\",\"Help Text\",\"Free Text\"",
    "#,\"Head A\",,\"Upper DB\",,,\"Help of the header\",",
    "1000,\"Track one\",50,eep_1,100,Track,\"Help of 1000\",",
    "1001,\"Track two\",10,eep_2,100,Track,,",
    "1002,Switch,0,init_1,,Button,,",
    "1003,Plain,7,,,,\"Plain help mentions echo\",",
    "#,\"Head B\",,\"Lower DB\",,,,",
    "1100,\"Lower one\",3,eep_5,,,,",
    "1101,\"Lower two\",4,eep_6,,,,\"echo here\"",
    "#,Temporary,,\"Temp Values\",,,,",
    "1256,\"Temp one\",0,,,,,",
    "1257,\"Temp two\",0,,,,,",
};
const QStringList kAnalog{"-1,None", "12,Swell"};
const QStringList kButtons{"-1,None", "12,Pedal"};
const QStringList kDropDowns{"1004,Alpha"};

// The rows the grid's viewport shows, top to bottom.
QList<int> rowsOnScreen(const ParamGrid& grid) {
  QList<int> rows;
  for (int y = ParamGrid::kRowHeight / 2; y < grid.viewport()->height(); y += ParamGrid::kRowHeight) {
    const int row = grid.rowAt(y);
    if (row < 0) break;
    if (rows.isEmpty() || rows.last() != row) rows.append(row);
  }
  return rows;
}

bool rowOnScreen(const ParamGrid& grid, int row) {
  const QRect cell = grid.visualRect(grid.model()->index(row, ParamGrid::kValueColumn));
  return cell.isValid() && grid.viewport()->rect().contains(cell);
}

QWidget* focused() { return QApplication::focusWidget(); }

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(focused() ? focused() : QApplication::activeWindow(), Qt::Key(key), modifiers);
}

// Tab from the focused control until `target` has the keyboard; false after a whole round without it.
bool tabTo(QWidget* target, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  for (int step = 0; step < 200 && focused() != target; ++step) press(Qt::Key_Tab, modifiers);
  return focused() == target;
}

// Every control Tab reaches from the focused one, once round.
QList<QWidget*> tabRound(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QList<QWidget*> seen{focused()};
  for (int step = 0; step < 400; ++step) {
    press(Qt::Key_Tab, modifiers);
    if (focused() == seen.first()) return seen;
    seen.append(focused());
  }
  return seen;
}

// Where a control stands in the window, for reading order.
QRect placeOf(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

QString nameOf(const QWidget* w) {
  if (!w) return "(none)";
  return w->accessibleName().isEmpty() ? QString(w->metaObject()->className()) : w->accessibleName();
}

// Controls out of reading order: of two controls in one column the upper one comes first, of
// two on one line the left one; a control laid over another (an editor over the grid) follows it anywhere.
QStringList outOfReadingOrder(const QList<QWidget*>& order) {
  QStringList wrong;
  for (int i = 0; i < order.size(); ++i)
    for (int j = i + 1; j < order.size(); ++j) {
      const QRect a = placeOf(order[i]), b = placeOf(order[j]);
      if (a.contains(b) || b.contains(a)) continue;
      const bool sameColumn = b.left() <= a.right() && b.right() >= a.left();
      const bool sameLine = b.top() <= a.bottom() && b.bottom() >= a.top();
      if ((sameColumn && b.bottom() < a.top()) || (sameLine && b.right() < a.left()))
        wrong << nameOf(order[j]) + " before " + nameOf(order[i]);
    }
  return wrong;
}

// The controls of a window the keyboard should reach: shown, enabled, taking Tab focus.
QSet<QWidget*> tabStops(QWidget& window) {
  QSet<QWidget*> stops;
  for (QWidget* w : window.findChildren<QWidget*>())
    if (w->isVisibleTo(&window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == &window &&
        !w->size().isEmpty())
      stops.insert(w);
  return stops;
}

void activate(QWidget& window) {
  window.show();
  QApplication::setActiveWindow(&window);
  QVERIFY(QTest::qWaitForWindowActive(&window));
}

}  // namespace

class FindKeysTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<CountingSim> sim;
  std::unique_ptr<EditorFolder> folder;
  std::unique_ptr<RecordedHost> recorded;
  std::unique_ptr<MainWindow> window;

  ParamTable& table() { return window->paramEditor().table; }
  int rowOf(int param) { return table().rowOfParam(param); }
  ParamGrid& grid() { return *window->paramGrid; }
  FindBar& find() { return *window->findBar; }
  void type(const QString& text) {
    find().findField->setFocus();
    find().findField->selectAll();
    QTest::keyClicks(find().findField, text);
  }
  void openWindow(const QString& editorFiles) {
    recorded = std::make_unique<RecordedHost>();
    window = std::make_unique<MainWindow>(recorded->host(editorFiles));
    QVERIFY(window->editorFilesLoaded());
    activate(*window);
  }
  void connectSim() {
    sim = std::make_unique<CountingSim>();
    QVERIFY(sim->process().started());
    connectSerialThroughDialog(*window, sim->process());
    QVERIFY(linkState().Connected);
    activate(*window);             // the window system gives the keyboard back once the dialog is gone
    sim->settingsSinceLastCall();  // what the connect sent
  }

private slots:
  void init() {
    folder = std::make_unique<EditorFolder>(kParams, kAnalog, kButtons, kDropDowns);
    openWindow(folder->path());
  }
  void cleanup() {
    window.reset();
    resetLink();
    sim.reset();
    recorded.reset();
  }

  void typingFiltersTheRowsOnScreen_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("params");  // shown top to bottom; 0 stands for the section's header
    QTest::addColumn<QString>("count");
    QTest::newRow("name") << "track" << QList<int>{0, 1000, 1001} << "2 matching rows";
    QTest::newRow("number") << "1101" << QList<int>{0, 1101} << "1 matching row";
    QTest::newRow("help and free text, two sections") << "ECHO" << QList<int>{0, 1003, 0, 1101} << "2 matching rows";
    QTest::newRow("nothing") << "no such" << QList<int>{} << "0 matching rows";
  }
  void typingFiltersTheRowsOnScreen() {
    QFETCH(QString, text);
    QFETCH(QList<int>, params);
    QFETCH(QString, count);
    type(text);
    QList<int> shown;
    for (int row : rowsOnScreen(grid())) shown.append(table().isGroupHeader(row) ? 0 : table().cellInt(0, row, -1));
    QCOMPARE(shown, params);
    QCOMPARE(find().matchCountLabel->text(), count);
    QVERIFY(find().matchCountLabel->isVisible());

    // Escape empties the field and every row is back.
    QTest::keyClick(find().findField, Qt::Key_Escape);
    QCOMPARE(find().findField->text(), QString());
    QCOMPARE(rowsOnScreen(grid()).size(), table().rows() - 1);
    QCOMPARE(find().matchCountLabel->text(), QString());
  }

  void theSelectedRowStaysInViewWhenTheFindEnds() {
    window.reset();
    openWindow(shippedEditorFiles());
    const int far = rowOf(1400);
    QVERIFY(far > 300);
    QVERIFY(window->selectRow(far));
    QVERIFY(rowOnScreen(grid(), far));
    type("upper db 8'");
    QVERIFY(!rowOnScreen(grid(), far));
    QVERIFY(rowOnScreen(grid(), rowOf(1002)));
    // Emptied by hand: the same as Escape.
    QTest::keyClick(find().findField, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(find().findField, Qt::Key_Backspace);
    QVERIFY(rowOnScreen(grid(), far));
    QCOMPARE(grid().currentIndex().row(), far);
    QCOMPARE(window->paramEditor().selection.SelectedRow(), far);

    type("upper db 8'");
    QTest::keyClick(find().findField, Qt::Key_Escape);
    QVERIFY(rowOnScreen(grid(), far));
    QCOMPARE(focused(), find().findField);  // a second Escape goes to the grid
    QTest::keyClick(find().findField, Qt::Key_Escape);
    QCOMPARE(focused(), static_cast<QWidget*>(&grid()));
  }

  void groupsJumpsAndEditorsWorkOnTheFoundView() {
    connectSim();
    // Set Group sends the whole group, the rows left out by the find as well.
    type("track two");
    QTest::keyClick(find().findField, Qt::Key_Return);
    QCOMPARE(focused(), static_cast<QWidget*>(&grid()));
    QCOMPARE(window->paramEditor().selection.SelectedRow(), rowOf(1001));
    QCOMPARE(window->paramEditor().selection.GroupFirstParam(), 1000);
    QCOMPARE(window->paramEditor().selection.GroupLastParam(), 1003);
    QStringList group;
    for (int param : {1000, 1001, 1002, 1003})
      group << QString("%1=%2").arg(param).arg(table().cell(ParamTable::ColValue, rowOf(param)));
    window->setGroupButton->click();
    QCOMPARE(sim->settingsSinceLastCall(), group);

    // The editor of a found row lies over its value cell and takes Space.
    type("switch");
    QTest::keyClick(find().findField, Qt::Key_Down);
    QCOMPARE(window->paramEditor().selection.SelectedRow(), rowOf(1002));
    OnOffPanel* panel = window->cellEditors->onOffPanel;
    QVERIFY(panel->isVisible());
    QVERIFY(grid().valueCellRect(rowOf(1002)).contains(panel->geometry()));
    press(Qt::Key_Tab);
    QCOMPARE(focused(), static_cast<QWidget*>(panel));
    const bool wasOn = panel->isOn();
    press(Qt::Key_Space);
    QCOMPARE(panel->isOn(), !wasOn);
    QCOMPARE(sim->settingsSinceLastCall(), QStringList({wasOn ? "1002=0" : "1002=255"}));
    QTRY_VERIFY(paintedPixels(panel, wasOn ? 0x004000 : 0x00FF00) > panel->width() * panel->height() / 2);
    press(Qt::Key_Escape);
    QCOMPARE(focused(), static_cast<QWidget*>(&grid()));

    // A jump lands on the section's first found row, or shows the section whole when none was found.
    type("two");
    window->jumpPanel->button("Temp Values")->click();
    QCOMPARE(window->paramEditor().selection.SelectedRow(), rowOf(1257));
    QCOMPARE(find().findField->text(), QString("two"));
    QVERIFY(rowOnScreen(grid(), rowOf(1257)));
    QVERIFY(!rowOnScreen(grid(), rowOf(1256)));
    type("temp");
    window->jumpPanel->button("Lower DB")->click();
    QCOMPARE(find().findField->text(), QString());
    QCOMPARE(window->paramEditor().selection.SelectedRow(), rowOf(1100));
    QVERIFY(rowOnScreen(grid(), rowOf(1100)));

    // The editor of a row the find leaves out is gone from the screen and from the Tab order.
    QVERIFY(window->selectRow(rowOf(1000)));
    QVERIFY(window->cellEditors->valueTrackBar->isVisible());
    type("lower");
    QVERIFY(!window->cellEditors->valueTrackBar->isVisible());
    QTest::keyClick(find().findField, Qt::Key_Escape);
    QVERIFY(window->cellEditors->valueTrackBar->isVisible());
    QVERIFY(grid().valueCellRect(rowOf(1000)).contains(window->cellEditors->valueTrackBar->geometry()));
  }

  void tabWalksTheWindowInReadingOrder() {
    window.reset();
    openWindow(shippedEditorFiles());
    QVERIFY(window->selectRow(window->firstRowWithEditor(et_button)));
    window->connectButton->setFocus(Qt::OtherFocusReason);
    const QList<QWidget*> forward = tabRound();
    QStringList names;
    for (QWidget* w : forward) names << nameOf(w);
    // Every control once, the jump buttons among them.
    QCOMPARE(QSet<QWidget*>(forward.begin(), forward.end()), tabStops(*window));
    QCOMPARE(forward.size(), tabStops(*window).size());
    for (QPushButton* jump : window->jumpPanel->buttons) QVERIFY2(forward.contains(jump), qPrintable(jump->text()));
    QVERIFY(forward.contains(window->cellEditors->onOffPanel));
    const QStringList wrong = outOfReadingOrder(forward);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ") + "\norder: " + names.join(", ")));
    // The top-right buttons in the order they stand.
    const int update = forward.indexOf(window->updatePanelButton);
    QCOMPARE(forward.mid(update, 3), (QList<QWidget*>{window->updatePanelButton, window->logWindowButton, window->helpButton}));
    // Shift+Tab walks the same round backwards.
    QList<QWidget*> backward = tabRound(Qt::ShiftModifier);
    std::reverse(backward.begin() + 1, backward.end());
    QCOMPARE(backward, forward);

    // A focused jump button scrolls into view and Space presses it.
    window->resize(window->minimumSize());
    QPushButton* last = window->jumpPanel->buttons.last();
    QTRY_VERIFY(last->visibleRegion().boundingRect().size() != last->size());
    QVERIFY(tabTo(last, Qt::ShiftModifier));
    QVERIFY(last->visibleRegion().boundingRect().size() == last->size());
    const int before = window->paramEditor().selection.SelectedRow();
    QPushButton* jump = window->jumpPanel->button("Reverb Setup");
    QVERIFY(tabTo(jump, Qt::ShiftModifier));
    press(Qt::Key_Space);
    QVERIFY(window->paramEditor().selection.SelectedRow() != before);
    QCOMPARE(table().cell(ParamTable::ColStoreKey, window->paramEditor().selection.SelectedRow() - 1), QString("Reverb Setup"));
  }

  void theOtherWindowsTabInReadingOrder() {
    TempSettings store;
    Maintenance maintenance;
    UpdatePanel panel(maintenance, nullptr);
    LogWindow log(nullptr);
    HelpViewer help;
    for (QWidget* w : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&log), static_cast<QWidget*>(&help)}) {
      activate(*w);
      const QSet<QWidget*> stops = tabStops(*w);
      QVERIFY2(!stops.isEmpty(), w->metaObject()->className());
      (*stops.begin())->setFocus(Qt::OtherFocusReason);
      QTRY_VERIFY(stops.contains(focused()));
      const QList<QWidget*> round = tabRound();
      QStringList names;
      for (QWidget* c : round) names << nameOf(c);
      QCOMPARE(QSet<QWidget*>(round.begin(), round.end()), stops);
      QCOMPARE(round.size(), stops.size());
      // The round may start anywhere: rotate it to begin at the top left control.
      QList<QWidget*> fromTop = round;
      const auto first = std::min_element(round.begin(), round.end(), [](QWidget* a, QWidget* b) {
        return std::pair(placeOf(a).top(), placeOf(a).left()) < std::pair(placeOf(b).top(), placeOf(b).left());
      });
      std::rotate(fromTop.begin(), fromTop.begin() + (first - round.begin()), fromTop.end());
      const QStringList wrong = outOfReadingOrder(fromTop);
      QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ") + "\norder: " + names.join(", ")));
      w->hide();
    }
    // The log's text takes the keyboard: arrows and Shift select, the menu key opens Copy all and Save.
    QVERIFY(log.logText->textInteractionFlags() & Qt::TextSelectableByKeyboard);
  }

  void shortcutsAreDistinctAndShownInTheTooltips() {
    const QList<std::pair<QPushButton*, QString>> keys{{window->getAllButton, "F5"},
                                                       {window->getGroupButton, "Ctrl+G"},
                                                       {window->setGroupButton, "Ctrl+Shift+G"},
                                                       {window->logWindowButton, "Ctrl+L"},
                                                       {window->helpButton, "F1"}};
    for (const auto& [button, key] : keys) {
      auto* shortcut = window->findChild<QShortcut*>(button->objectName() + "Shortcut");
      QVERIFY2(shortcut, qPrintable(button->text()));
      QCOMPARE(shortcut->key().toString(), key);
      QVERIFY2(button->toolTip().endsWith(" (" + key + ")"), qPrintable(button->toolTip()));
    }
    // Two owners of one key would leave it dead: Qt calls it ambiguous and runs neither.
    QStringList taken;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
      if (!b->shortcut().isEmpty()) taken << b->shortcut().toString();
    for (QShortcut* s : window->findChildren<QShortcut*>())
      for (const QKeySequence& k : s->keys()) taken << k.toString();
    for (QAction* a : window->findChildren<QAction*>())
      for (const QKeySequence& k : a->shortcuts()) taken << k.toString();
    QVERIFY(taken.contains("Ctrl+F"));
    QCOMPARE(QSet<QString>(taken.begin(), taken.end()).size(), taken.size());

    // Ctrl+F from anywhere in the window, the text selected so that typing replaces it.
    type("track");
    window->connectButton->setFocus();
    press(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(focused(), static_cast<QWidget*>(find().findField));
    QCOMPARE(find().findField->selectedText(), QString("track"));
    QCOMPARE(find().findField->accessibleName(), QString("Find parameter"));

    // Ctrl+L and F1 reach the host.
    press(Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(recorded->logWindowShown, 1);
    press(Qt::Key_F1);
    QCOMPARE(recorded->helpShown.value(1), QString("Editor Help"));
  }

  void aSessionWithTheKeyboardAlone() {
    window.reset();
    openWindow(shippedEditorFiles());
    sim = std::make_unique<CountingSim>();
    QVERIFY(sim->process().started());
    qputenv("ZARVOX_SERIAL_PORTS", sim->process().linkPath().toLocal8Bit());

    // Connect: the window starts on its first button; in the dialog the tick, the cable and Enter.
    QCOMPARE(focused(), static_cast<QWidget*>(window->connectButton));
    bool dialogDone = false;
    QString dialogTrouble;
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, window.get(), [&, poll] {
      Tdeviceselectbox& dialog = window->deviceDialog();
      if (!dialog.isVisible() || !dialog.isActiveWindow() || !dialog.focusWidget()) return;
      poll->stop();
      dialogDone = true;
      if (!tabTo(dialog.CheckBoxUseFTDI)) dialogTrouble = "Tab never reached the tick";
      if (!dialog.CheckBoxUseFTDI->isChecked()) press(Qt::Key_Space);
      press(Qt::Key_Tab);
      if (focused() != dialog.cableTable) dialogTrouble = "Tab from the tick did not reach the cables";
      const QString path = sim->process().linkPath();
      for (int step = 0; step < dialog.cableTable->rowCount(); ++step)
        if (dialog.cableTable->item(dialog.selectedFtdiRow(), 1)->text() != path) press(Qt::Key_Up);
      press(Qt::Key_Return);
      if (dialog.isVisible()) {
        dialogTrouble = "Enter left the dialog open";
        dialog.reject();
      }
    });
    poll->start(10);
    press(Qt::Key_Space);
    poll->deleteLater();
    QVERIFY(dialogDone);
    QVERIFY2(dialogTrouble.isEmpty(), qPrintable(dialogTrouble));
    QTRY_VERIFY(linkState().Connected);
    sim->settingsSinceLastCall();
    activate(*window);  // the window system gives the keyboard back once the dialog is gone

    // A value: find its row, type the value and Enter.
    press(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(focused(), "Upper DB 1 1/3");
    press(Qt::Key_Return);
    QCOMPARE(window->paramEditor().selection.SelectedRow(), rowOf(1007));
    QCOMPARE(focused(), static_cast<QWidget*>(&grid()));
    press(Qt::Key_5);       // typing opens the cell
    press(Qt::Key_Return);  // the cell takes the text once events run
    QTRY_COMPARE(table().cell(ParamTable::ColValue, rowOf(1007)), QString("5"));
    QCOMPARE(sim->settingsSinceLastCall(), QStringList({"1007=5"}));
    QCOMPARE(moduleValue(1007), 5);
    // Escape leaves a typed value unsent.
    press(Qt::Key_7);
    press(Qt::Key_Escape);
    QCOMPARE(table().cell(ParamTable::ColValue, rowOf(1007)), QString("5"));
    QCOMPARE(sim->settingsSinceLastCall(), QStringList());
    // Arrows move the cursor over the found rows and back to the whole table.
    press(Qt::Key_F, Qt::ControlModifier);
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    QCOMPARE(focused(), static_cast<QWidget*>(&grid()));
    press(Qt::Key_Down);
    QCOMPARE(window->paramEditor().selection.SelectedRow(), rowOf(1008));

    // The group: Get Group and Set Group by their keys, then Store Group Values by Tab and Space.
    press(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    const QStringList group = sim->settingsSinceLastCall();
    QCOMPARE(group.size(), 16);
    QVERIFY(group.contains("1007=5"));
    QVERIFY(tabTo(window->storeGroupButton, Qt::ShiftModifier));
    press(Qt::Key_Space);
    QCOMPARE(sim->settingsSinceLastCall(), group);
    QVERIFY(recorded->questions.boxes.isEmpty());
  }
};

QTEST_MAIN(FindKeysTest)
#include "find_keys_test.moc"
