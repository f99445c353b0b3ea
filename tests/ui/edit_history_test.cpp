// Undo and redo of value edits through the window, checked by what reached the simulator;
// a values file opened, edited, saved and compared without a module, and sent once connected.
#include "editor/ui/cell_editors.h"
#include "editor/ui/main_window.h"
#include "editor/ui/on_off_panel.h"
#include "editor/ui/param_grid.h"
#include "editor/ui/param_grid_delegate.h"
#include "editor/value_snapshot.h"
#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "link/ui/deviceselect.h"
#include "tests/shell/scripted_questions.h"
#include "tests/support/jack_server.h"
#include "tests/support/link_reset.h"
#include "tests/ui/main_window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QtTest>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// These editor parameter rows follow a header line, and a "#" row opens a section. Each row gives
// number, name, start value, storage key, max and edit type.
const QStringList kParams{
    "Number,Name,Value,\"Storage Key\",Max,\"Edit Type\",\"Help Text\",\"Free Text\"",
    "#,\"Head A\",,\"Upper DB\",,,,",
    "1000,\"Track one\",50,eep_1,100,Track,,",
    "1002,Switch,0,init_1,,Button,,",
    "1003,Bits,5,valid_upper,255,Bits,,",
    "1004,Choice,1,preset_valid_3,,DropDown,,",
    "1005,\"Button assign\",0,eep_3,,DropDownBtn,,",
    "1007,Plain,7,,,,,",
};
const QStringList kAnalog{"-1,None", "12,Swell", "40,Knob"};
// The button-assign list offers 12 and then 40, so Down from 12 moves to 40, the value the first
// case expects for 1005.
const QStringList kButtons{"-1,None", "12,Pedal", "40,Knob"};
const QStringList kDropDowns{"1004,Alpha", "1004,Beta", "1004,Gamma"};
// What the module holds when a case begins.
const std::pair<int, int> kStart[] = {{1000, 50}, {1002, 0}, {1003, 5}, {1004, 1}, {1005, 12}, {1007, 7}};

}  // namespace

// `init` gives each case a fresh simulator, editor files, temporary folder and window. `cleanup`
// destroys the window first, then resets the link, and only then stops the simulator.
class EditHistoryWindowTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<CountingSim> sim;
  std::unique_ptr<EditorFolder> folder;
  std::unique_ptr<RecordedHost> recorded;
  ScriptedQuestions questions;
  std::unique_ptr<LogCapture> log;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<QTemporaryDir> dir;

  ParamTable& table() { return window->paramEditor().table; }
  int rowOf(int param) { return table().rowOfParam(param); }
  QString shown(int param) { return table().cell(ParamTable::ColValue, rowOf(param)); }
  CellEditors& editors() { return *window->cellEditors; }
  // The parameter values the simulator was sent; a read's own 9900=1/9901=1 go.
  QStringList sent() { return sim->settingsSinceLastCall().filter(QRegularExpression(QStringLiteral("^1\\d{3}="))); }
  void select(int param) { QVERIFY(window->selectRow(rowOf(param))); }
  // The file is written into the case's temporary folder and closed when `f` goes out of scope;
  // the result is an empty string if it could not be opened.
  QString file(const QString& name, const QByteArray& bytes) {
    QFile f(dir->filePath(name));
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    return f.fileName();
  }

  // A drag of the track bar through every position from where it is to `to`.
  void drag(int param, int to) {
    // Holding the slider down brackets the moves as one drag. Positions step by one, so 50 to 70
    // sets 51 through 70, which is 20 settings.
    select(param);
    QSlider* bar = editors().valueTrackBar;
    bar->setSliderDown(true);
    for (int v = bar->value(); v != to; v += v < to ? 1 : -1) bar->setSliderPosition(v < to ? v + 1 : v - 1);
    bar->setSliderDown(false);
  }
  // Types into the value cell and presses Enter, as a user does.
  void type(int param, const QString& text) {
    // The first key typed on the focused grid opens a `QLineEdit` in the viewport; the remaining
    // characters go into it, and Return commits. The first character must be Latin-1.
    select(param);
    ParamGrid& grid = *window->paramGrid;
    grid.setFocus();
    QTest::keyClick(&grid, text.at(0).toLatin1());
    auto* cellEdit = grid.viewport()->findChild<QLineEdit*>();
    QVERIFY(cellEdit);
    QTest::keyClicks(cellEdit, text.mid(1));
    QTest::keyClick(cellEdit, Qt::Key_Return);
    QTRY_COMPARE(shown(param), text);
  }
  // After the connect, `SetParam` writes `kStart` straight into the module. Get All then reads
  // those values into the grid, and `sent()` drops what the read produced.
  void connectWithStartValues() {
    connectSerialThroughDialog(*window, sim->process());
    QVERIFY(linkState().Connected);
    QString reply;
    for (const auto& [param, value] : kStart) QVERIFY(SetParam(param, value, 500, reply));
    window->getAllButton->click();
    sent();
  }
  QString undoText() { return window->undoAction->text(); }

private slots:
  // `questions` is reset so scripted paths and answers from an earlier case cannot leak in; the
  // host uses the temporary folder as the user folder.
  void init() {
    sim = std::make_unique<CountingSim>();
    QVERIFY(sim->process().started());
    dir = std::make_unique<QTemporaryDir>();
    folder = std::make_unique<EditorFolder>(kParams, kAnalog, kButtons, kDropDowns);
    recorded = std::make_unique<RecordedHost>();
    log = std::make_unique<LogCapture>();
    questions = ScriptedQuestions();
    MainWindowHost host = recorded->host(folder->path());
    host.questions = &questions;
    host.userFolder = dir->path();
    window = std::make_unique<MainWindow>(std::move(host));
    QVERIFY(window->editorFilesLoaded());
  }
  void cleanup() {
    window.reset();
    log.reset();
    resetLink();
    sim.reset();
  }

  void eachEditIsOneStepThatUndoSendsBackAndRedoSendsAgain() {
    connectWithStartValues();
    QVERIFY(!window->undoAction->isEnabled());
    drag(1000, 70);
    // Each of the 20 positions between 50 and 70 reached the simulator, yet the undo text names
    // one step from 50 to 70.
    QCOMPARE(sent().size(), 20);  // the drag sent every position on its way
    QCOMPARE(undoText(), QStringLiteral("Undo #1000 Track one 50 \u2192 70"));
    select(1002);
    QTest::mouseClick(editors().onOffPanel, Qt::LeftButton);
    select(1003);
    editors().bitBoxes[7]->click();
    select(1004);
    QTest::keyClick(editors().dropDownList, Qt::Key_Home);
    select(1005);
    QTest::keyClick(editors().buttonAssignList, Qt::Key_Down);
    type(1007, "77");
    // Bit 7 added to 5 gives 5+128 = 133. Home picks the first choice, 0; the on state sends 255;
    // Down from 12 gives 40.
    QCOMPARE(sent(), (QStringList{"1002=255", "1003=133", "1004=0", "1005=40", "1007=77"}));

    // Values the module gives are no steps.
    QString reply;
    // A value changed in the module and read back with Get All updates the grid, but it leaves the
    // undo text on the last user edit.
    QVERIFY(SetParam(1000, 90, 500, reply));
    window->getAllButton->click();
    QCOMPARE(shown(1000), QString("90"));
    QCOMPARE(undoText(), QStringLiteral("Undo #1007 Plain 7 \u2192 77"));
    sent();

    // Ctrl+Z as the user presses it, then the menu's action.
    // The device dialog of the connect was the active window; keys reach the window's actions once it is.
    window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), window.get());
    window->paramGrid->setFocus();
    QTest::keyClick(window->paramGrid, Qt::Key_Z, Qt::ControlModifier);
    // Undo sends the old value back to the module, going from the newest step to the oldest.
    QCOMPARE(sent(), QStringList{"1007=7"});
    QCOMPARE(shown(1007), QString("7"));
    const QStringList undone[] = {{"1005=12"}, {"1004=1"}, {"1003=5"}, {"1002=0"}, {"1000=50"}};
    for (const QStringList& expected : undone) {
      window->undoAction->trigger();
      QCOMPARE(sent(), expected);
    }
    QCOMPARE(moduleValue(1000), 50);
    QCOMPARE(shown(1002), QString("0"));
    QVERIFY(!window->undoAction->isEnabled());
    QCOMPARE(window->redoAction->text(), QStringLiteral("Redo #1000 Track one 50 \u2192 70"));

    // Ctrl+Y and Ctrl+Shift+Z both redo, taking the steps in their original order.
    QTest::keyClick(window->paramGrid, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(sent(), QStringList{"1000=70"});
    QTest::keyClick(window->paramGrid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(sent(), QStringList{"1002=255"});
    QCOMPARE(editors().onOffPanel->isOn(), true);
    // A new edit drops what was left to redo.
    type(1007, "8");
    sent();
    QVERIFY(!window->redoAction->isEnabled());

    // Without a link an undo changes the grid only.
    window->CloseLink();
    // Once the link is closed, undo still returns true and restores 7 in the grid, but the value
    // is no longer marked as coming from the module.
    QVERIFY(window->undoEdit());
    QCOMPARE(shown(1007), QString("7"));
    QVERIFY(!table().valueFromModule(rowOf(1007)));
  }

  // The same history over MIDI: an undo and a redo reach the module as its values.
  void undoAndRedoReachTheModuleOverMidi() {
    // The serial simulator is stopped, and the environment variable picks the JACK MIDI API before
    // the MIDI simulator starts. OK accepts the ports the dialog preselects.
    sim.reset();  // this case's module speaks MIDI
    JackServer jack;
    QVERIFY(jack.started());
    qputenv("ZARVOX_MIDI_API", "jack");
    SimProcess midiSim({"--midi"});
    QVERIFY(midiSim.started());
    answerDeviceDialog(*window, [](Tdeviceselectbox& dialog) { dialog.OKButton->click(); });
    window->connectButton->click();
    QVERIFY(linkState().MidiOpen);
    QVERIFY(linkState().Connected);
    QString reply;
    QVERIFY(SetParam(1007, 7, 500, reply));
    window->getAllButton->click();
    QVERIFY(!window->undoAction->isEnabled());

    type(1007, "64");
    QTRY_COMPARE(moduleValue(1007), 64);
    window->undoAction->trigger();
    QCOMPARE(moduleValue(1007), 7);
    QCOMPARE(shown(1007), QString("7"));
    window->redoAction->trigger();
    QCOMPARE(moduleValue(1007), 64);

    // The window is destroyed before the link reset covers both serial and MIDI, and the variable
    // is then removed.
    window.reset();
    resetLink(LinkPorts::SerialAndMidi);
    qunsetenv("ZARVOX_MIDI_API");
  }

  // The file holds 50 and 7 while the module holds 33 and 44. Sending the file is one step of 2
  // values, and undo sends the old values back in reverse order.
  void aSendOfAFilesValuesIsOneStep() {
    connectWithStartValues();
    const QString path = dir->filePath("values.csv");
    questions.paths = {path};
    QVERIFY(window->saveValues());
    QString reply;
    QVERIFY(SetParam(1000, 33, 500, reply));
    QVERIFY(SetParam(1007, 44, 500, reply));
    window->getAllButton->click();
    sent();
    questions.paths = {path};
    questions.answers = {Answer::Yes};
    QVERIFY(window->sendValuesFromFile());
    QCOMPARE(sent(), (QStringList{"1000=50", "1007=7"}));
    QCOMPARE(undoText(), QString("Undo Send values from file (2 values)"));
    QVERIFY(window->undoEdit());
    QCOMPARE(sent(), (QStringList{"1007=44", "1000=33"}));
    QVERIFY(window->redoEdit());
    QCOMPARE(sent(), (QStringList{"1000=50", "1007=7"}));
  }

  void aFileEditedWithoutAModuleIsSavedComparedAndSentLater() {
    QVERIFY(!linkState().Connected);
    // The opened file names its columns in lower case and sets only 1000 and 1007.
    const QString opened = file("home.csv", "number,name,value\n1000,\"Track one\",20\n1007,Plain,3\n");
    questions.paths = {opened};
    QVERIFY(window->openValuesFile());
    QCOMPARE(shown(1000), QString("20"));
    QCOMPARE(shown(1007), QString("3"));
    QCOMPARE(window->valuesSourceLabel->text(), QString("Values of home.csv"));

    drag(1000, 30);
    type(1007, "4");
    QCOMPARE(shown(1000), QString("30"));
    QCOMPARE(window->valuesSourceLabel->text(), QString("Values of home.csv, unsaved changes"));
    QCOMPARE(undoText(), QStringLiteral("Undo #1007 Plain 3 \u2192 4"));
    QVERIFY(window->undoEdit());
    QCOMPARE(shown(1007), QString("3"));
    QVERIFY(window->redoEdit());
    QCOMPARE(shown(1007), QString("4"));

    // Compared with another file as the grid shows it, no module read.
    questions.paths = {file("other.csv", "1000,\"Track one\",30\n1007,Plain,9\n")};
    QVERIFY(window->compareWithFile());
    QCOMPARE(window->gridDelegate->markedRows(), QSet<int>{rowOf(1007)});
    QCOMPARE(questions.messages.last(), QString("1 value differs from other.csv; the rows are marked."));

    const QString saved = dir->filePath("saved.csv");
    questions.paths = {saved};
    QVERIFY(window->saveValues());
    // The save question proposes the name of the file the values were opened from.
    QCOMPARE(questions.fileQuestions.last().proposedName, QString("home.csv"));
    const ValueSnapshot back = readValueSnapshot(saved);
    QVERIFY2(back.ok(), qPrintable(back.error));
    QCOMPARE(back.rows.size(), 2);
    QCOMPARE(back.rows[0].value, 30);
    QCOMPARE(back.rows[1].value, 4);
    QCOMPARE(window->valuesSourceLabel->text(), QString("Values of saved.csv"));

    // A value the file did not hold joins it; closing then asks, and Cancel keeps the window.
    select(1002);
    QTest::mouseClick(editors().onOffPanel, Qt::LeftButton);
    QCOMPARE(shown(1002), QString("255"));
    questions.answers = {Answer::Cancel};
    QVERIFY(!window->close());
    QCOMPARE(questions.messages.last(), QString("The values of saved.csv have unsaved changes. Save them first?"));
    QVERIFY(window->isVisible());
    QCOMPARE(sent(), QStringList());

    // Connected, the grid shows the module's values; the file's edits wait to be sent.
    connectWithStartValues();
    QCOMPARE(shown(1000), QString("50"));
    QVERIFY(!window->undoAction->isEnabled());
    QTRY_COMPARE(window->valuesSourceLabel->text(), QString("saved.csv: unsaved changes"));
    // While edits are pending, opening another values file is refused.
    QVERIFY(!window->openValuesFile());
    questions.answers = {Answer::Yes};
    QVERIFY(window->sendEditedValues());
    QVERIFY(questions.messages.at(questions.messages.size() - 2)
                .startsWith("Send the 3 value(s) of saved.csv that differ from Zarvox.5?"));
    QCOMPARE(sent(), (QStringList{"1000=30", "1007=4", "1002=255"}));
    QCOMPARE(moduleValue(1007), 4);
    QCOMPARE(undoText(), QString("Undo Send edited values (3 values)"));

    // No to the question about unsaved changes lets the window close.
    questions.answers = {Answer::No};
    QVERIFY(window->close());
  }
};

QTEST_MAIN(EditHistoryWindowTest)
#include "edit_history_test.moc"
