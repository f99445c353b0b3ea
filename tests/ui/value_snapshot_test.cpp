// The main window's values files against the simulator: save, compare (rows marked and
// counted), send only what differs, the failures; and a script pressing the window's
// buttons by caption through the named actions.
#include "editor/ui/main_window.h"
#include "editor/ui/param_grid.h"
#include "editor/ui/param_grid_delegate.h"
#include "editor/value_snapshot.h"
#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "link/serial/serial_line.h"
#include "maintenance/maintenance.h"
#include "maintenance/script_runner.h"
#include "app/editor_window.h"
#include "tests/maintenance/panel_recorder.h"
#include "tests/shell/scripted_questions.h"
#include "tests/shell/temp_settings.h"
#include "tests/support/link_reset.h"
#include "tests/ui/main_window_fixture.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QtTest>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// The parameter values among the settings a simulator reported; the read's own 9900=1/9901=1 go.
QStringList valueSettings(const QStringList& settings) {
  // The pattern keeps keys of four digits that begin with 1, so "1300=4" stays and "9900=1" is
  // dropped; the list's order is kept for the order-sensitive comparisons below.
  static const QRegularExpression param(QStringLiteral("^1\\d{3}="));
  return settings.filter(param);
}

// An unreadable or missing file gives an empty array, so the byte comparison after a failed save
// also holds when the file never existed.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Every test runs against a fresh simulator, recorder, log and window built in init(); only the
// temporary directory lives as long as the test object, so files may carry over from one test to
// the next.
class ValueSnapshotWindowTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<CountingSim> sim;
  std::unique_ptr<RecordedHost> recorded;
  // Holds the scripted answers and file paths the window's questions consume, and records each
  // message box's text and icon for the checks.
  ScriptedQuestions questions;
  std::unique_ptr<LogCapture> log;
  std::unique_ptr<MainWindow> window;
  QTemporaryDir dir;

  ParamTable& table() { return window->paramEditor().table; }
  QString shown(int param) { return table().cell(ParamTable::ColValue, table().rowOfParam(param)); }
  QSet<int> marked() { return window->gridDelegate->markedRows(); }
  // Pixels of the mark's colour in a row's number cell, with the row scrolled into view.
  int markPixels(int row) {
    // The row is scrolled into view first; for a row outside the viewport the visual rect lies off
    // the visible area, and no mark pixels would be counted.
    window->paramGrid->scrollTo(table().index(row, 0));
    const QRect cell = window->paramGrid->visualRect(table().index(row, 0));
    const QImage image = window->paramGrid->viewport()->grab(cell).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == ParamGridDelegate::kMarked;
    return count;
  }
  // Two parameters of different reads, neither a Button row, and a value each that differs
  // from the module's and lies within its maximum.
  QList<std::pair<int, int>> twoChanges() {
    QList<std::pair<int, int>> changes;
    for (int param : {1001, 1300}) {
      const t_sg_item item = table().rowItem(table().rowOfParam(param));
      // A Button row is swapped for the next parameter, e.g. 1300 becomes 1301; that row's type is
      // not checked again.
      if (item.edit_type == et_button) param += 1;
      const int now = shown(param).toInt();
      // The new value is one below the shown one, or 1 when the shown value is 0 or less: 7
      // becomes 6, 0 becomes 1.
      changes.append({param, now > 0 ? now - 1 : 1});
    }
    return changes;
  }

private slots:
  // The simulator must be running before the window connects through the dialog; the final drain
  // discards the settings the connect's read produced, so each test counts from zero.
  void init() {
    sim = std::make_unique<CountingSim>();
    QVERIFY(sim->process().started());
    recorded = std::make_unique<RecordedHost>();
    log = std::make_unique<LogCapture>();
    questions = ScriptedQuestions();
    MainWindowHost host = recorded->host(shippedEditorFiles());
    host.questions = &questions;
    host.userFolder = dir.path();
    window = std::make_unique<MainWindow>(std::move(host));
    QVERIFY(window->editorFilesLoaded());
    connectSerialThroughDialog(*window, sim->process());
    QVERIFY(linkState().Connected);
    sim->settingsSinceLastCall();
  }
  // Teardown runs in the reverse of init: the window goes before the link is reset, and the
  // simulator stops last.
  void cleanup() {
    window.reset();
    log.reset();
    resetLink();
    sim.reset();
  }

  void saveCompareAndSendTouchOnlyTheChangedValues() {
    const QString path = dir.filePath("values.csv");
    questions.paths = {path};
    QVERIFY(window->saveValues());
    QCOMPARE(questions.fileQuestions.last().folder, dir.path());
    QCOMPARE(questions.fileQuestions.last().proposedName, QString("values.csv"));
    const ValueSnapshot saved = readValueSnapshot(path);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    // More than 512 rows shows that the whole table was saved, not just a part of it.
    QVERIFY(saved.rows.size() > 512);
    QVERIFY(questions.messages.isEmpty());

    // The module changes behind the window's back.
    const auto changes = twoChanges();
    QStringList originals;
    for (const auto& [param, value] : changes) {
      originals << QStringLiteral("%1=%2").arg(param).arg(shown(param));
      QString reply;
      // SetParam writes straight to the module with a 500 ms timeout, bypassing the window, so the
      // grid and the saved file both still hold the old values.
      QVERIFY(SetParam(param, value, 500, reply));
    }
    // Drained so that the checks after the comparison see only what the comparison itself sent.
    sim->settingsSinceLastCall();

    questions.paths = {path};
    QVERIFY(window->compareWithFile());
    const QSet<int> changedRows{table().rowOfParam(changes[0].first), table().rowOfParam(changes[1].first)};
    QCOMPARE(marked(), changedRows);
    QCOMPARE(questions.messages.last(), QString("2 values differ from values.csv; the rows are marked."));
    QCOMPARE(questions.icons.last(), BoxIcon::Information);
    QCOMPARE(shown(changes[0].first), QString::number(changes[0].second));  // the module's values were read
    QVERIFY(markPixels(table().rowOfParam(changes[0].first)) > 0);
    QCOMPARE(markPixels(table().rowOfParam(1000)), 0);
    // A comparison only reads from the module; an empty list proves it wrote no parameter.
    QCOMPARE(valueSettings(sim->settingsSinceLastCall()), QStringList());
    // The repaint timer keeps the marks; values read again drop them, as they may differ no more.
    QTest::qWait(2 * MainWindow::kRepaintMs);
    QCOMPARE(marked(), changedRows);
    window->getAllButton->click();
    QVERIFY(marked().isEmpty());

    // No to the question sends nothing and counts as a failure.
    questions.paths = {path};
    questions.answers = {Answer::No};
    QVERIFY(!window->sendValuesFromFile());
    // Only the start of the question is compared; its remaining text is not checked.
    QVERIFY(questions.messages.last().startsWith("Send the 2 value(s) of values.csv that differ from Zarvox.5?"));
    QVERIFY(log->has("### WARNING: Values of values.csv not sent: the question was answered No."));
    QCOMPARE(valueSettings(sim->settingsSinceLastCall()), QStringList());
    // The module still holds the changed value, confirming that nothing reached it.
    QCOMPARE(moduleValue(changes[0].first), changes[0].second);

    questions.paths = {path};
    questions.answers = {Answer::Yes};
    QVERIFY(window->sendValuesFromFile());
    // The sent settings must equal the originals, in the same order, e.g. "1001=5" then "1300=9"
    // when those were the values shown before the change.
    QCOMPARE(valueSettings(sim->settingsSinceLastCall()), originals);
    QCOMPARE(questions.messages.last(), QString("2 value(s) of values.csv sent to Zarvox.5."));
    for (const QString& setting : originals) {
      QCOMPARE(moduleValue(setting.section('=', 0, 0).toInt()), setting.section('=', 1).toInt());
      QCOMPARE(shown(setting.section('=', 0, 0).toInt()), setting.section('=', 1));
    }
    QVERIFY(marked().isEmpty());

    questions.paths = {path};
    QVERIFY(window->compareWithFile());
    QCOMPARE(questions.messages.last(), QString("No value differs from values.csv."));
    QVERIFY(marked().isEmpty());
  }

  void badFilesRefusalsAndLostValuesEndAsFailures() {
    const QString good = dir.filePath("good.csv");
    questions.paths = {good};
    QVERIFY(window->saveValues());
    QFile bad(dir.filePath("bad.csv"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("number,name,value\n1000,A,1\n1000,A,2\n");
    bad.close();
    const QString unknown = dir.filePath("unknown.csv");
    QFile u(unknown);
    QVERIFY(u.open(QIODevice::WriteOnly));
    u.write("1000,A,1\n1999,Nothing,3\n");
    u.close();

    struct Case {
      QString path;
      QString message;
    };
    const Case cases[] = {
        {bad.fileName(), bad.fileName() + ": line 3: #1000 again (first on line 2)"},
        {unknown, unknown + ": line 2: #1999 is not in the parameter table"},
        {dir.filePath("missing.csv"), dir.filePath("missing.csv") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
      // Each bad file is tried with both compare and send; Yes is queued in case a send question
      // is asked, and every attempt must still fail without marks or writes.
      for (bool send : {false, true}) {
        questions.paths = {c.path};
        questions.answers = {Answer::Yes};
        sim->settingsSinceLastCall();
        QVERIFY(send ? !window->sendValuesFromFile() : !window->compareWithFile());
        QCOMPARE(questions.messages.last(), c.message);
        QCOMPARE(questions.icons.last(), BoxIcon::Error);
        QVERIFY(marked().isEmpty());
        QCOMPARE(valueSettings(sim->settingsSinceLastCall()), QStringList());
      }
    }

    // A cancelled file question does nothing and is no success.
    const qsizetype boxes = questions.messages.size();
    // An empty path list answers the file question as cancelled, and the message count must stay
    // unchanged.
    questions.paths.clear();
    QVERIFY(!window->saveValues());
    QVERIFY(!window->compareWithFile());
    QCOMPARE(questions.messages.size(), boxes);

    // A module that stops answering: no file is replaced, nothing compared.
    const QByteArray before = readAll(good);
    // Stopping the simulator process leaves the window connected to a module that no longer
    // answers.
    sim->process().stop();
    questions.paths = {good};
    QVERIFY(!window->saveValues());
    QCOMPARE(questions.icons.last(), BoxIcon::Error);
    QVERIFY2(questions.messages.last().startsWith("Values not saved: "), qPrintable(questions.messages.last()));
    // A byte-for-byte comparison shows the failed save left the earlier good file untouched.
    QCOMPARE(readAll(good), before);
    questions.paths = {good};
    QVERIFY(!window->compareWithFile());
    QVERIFY2(questions.messages.last().startsWith("Nothing compared: "), qPrintable(questions.messages.last()));
    QVERIFY(marked().isEmpty());
  }

  void aScriptPressesTheWindowsButtonsByCaption() {
    PanelRecorder panel;
    Maintenance m(panel);
    NamedActions actions;
    window->registerNamedActions(actions);
    // The module changes behind the window's back; the script's Get All Values brings it in.
    const auto [param, value] = twoChanges().first();
    QString reply;
    QVERIFY(SetParam(param, value, 500, reply));
    // A script presses buttons whatever their state.
    window->getAllButton->setEnabled(false);
    const QString values = dir.filePath("script.csv");
    questions.paths = {values};

    const QString script = dir.filePath("buttons.ini");
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // CRLF line ends and the leading dot mark each script line as a button caption or command;
    // ".help" is expected to show the editor help and ".Close" to close the link.
    f.write(".Get All Values\r\n.help\r\n.Save values...\r\n.Temp Values\r\n.Close\r\n");
    f.close();
    ScriptRunner runner(m, actions);
    const ScriptRunResult result = runner.RunScriptFile(script);
    QVERIFY2(result.ok(), qPrintable(result.problems.join("; ") + result.failedCommand));
    QCOMPARE(shown(param), QString::number(value));
    // The help request is recorded at index 1 of helpShown.
    QCOMPARE(recorded->helpShown.value(1), QString("Editor Help"));
    QVERIFY(readValueSnapshot(values).ok());
    int tempHeader = 1;
    while (tempHeader < table().rows() && table().cell(ParamTable::ColStoreKey, tempHeader) != "Temp Values") ++tempHeader;
    QCOMPARE(window->paramEditor().selection.SelectedRow(), tempHeader + 1);
    QVERIFY(!linkState().Connected);
    QVERIFY(window->connectButton->isEnabled());
    QVERIFY(panel.messages.contains("INI Script Cmd: Close"));
    // Any warning in the panel's output means a script line was not carried out as a button press.
    QVERIFY(!panel.messages.join('\n').contains("WARNING"));

    // The window takes its buttons out of the registry when it goes.
    window.reset();
    // Once the window is destroyed, its caption key is no longer in the registry, so the press
    // reports NotFound instead of reaching a deleted window.
    QCOMPARE(actions.press(QStringLiteral("GETALLVALUES")).outcome, NamedActions::Outcome::NotFound);
  }

  // The shell's registry is filled by the window the program itself creates, not by a test
  // fixture.
  void theProgramsMainWindowFillsTheShellsRegistry() {
    TempSettings settings;
    ShellWindows shell;
    Maintenance m;
    MainWindowStart start = createEditorWindow(shell, m);
    auto* programWindow = qobject_cast<MainWindow*>(start.window.get());
    QVERIFY(programWindow && start.filesFound);
    QCOMPARE(shell.namedActions.press(QStringLiteral("TEMPVALUES")).outcome, NamedActions::Outcome::Done);
    const ParamTable& t = programWindow->paramEditor().table;
    // The row above the selection holds the "Temp Values" header, matching the script test's
    // tempHeader + 1.
    QCOMPARE(t.cell(ParamTable::ColStoreKey, programWindow->paramEditor().selection.SelectedRow() - 1), QString("Temp Values"));
    start.window.reset();
    QCOMPARE(shell.namedActions.press(QStringLiteral("TEMPVALUES")).outcome, NamedActions::Outcome::NotFound);
  }
};

QTEST_MAIN(ValueSnapshotWindowTest)
#include "value_snapshot_test.moc"
