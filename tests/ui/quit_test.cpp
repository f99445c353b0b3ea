// Quitting the desktop program during a long operation: the program's own start-up and
// shut-down (runProgram) with the main window and the update panel against the simulator.
#include "app/program_start.h"
#include "editor/ui/main_window.h"
#include "link/base/link_state.h"
#include "maintenance/maintenance.h"
#include "maintenance/ui/update_panel.h"
#include "shell/long_operation.h"
#include "tests/link/link_fixture.h"
#include "tests/shell/scripted_questions.h"
#include "tests/shell/temp_settings.h"
#include "tests/support/link_reset.h"
#include "tests/support/sim_activity.h"
#include "tests/support/temp_files.h"
#include "tests/support/upload_stop.h"
#include "tests/ui/main_window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace zarvox;
using namespace zarvox::test;

// Runs the whole program through runProgram with both windows built by the test. The update panel
// starts a firmware upload on the simulator, and the main window is closed while that upload runs.
class QuitTest : public QObject {
  Q_OBJECT

private slots:
  // The upload is stopped after the question is answered Yes. The run must then end within a
  // second of the close, with few blocks sent after the close.
  void closingTheLastWindowDuringAnUploadEndsTheRunWithinASecond() {
    TempSettings store;
    QTemporaryDir dir;
    // 131072 bytes, so the upload lasts long enough to be closed in the middle.
    const QString firmware = writeFile(dir, "firmware.bin", QByteArray(131072, '\x3C'));
    QVERIFY(!firmware.isEmpty());
    SimActivity sim;
    QVERIFY(sim.process().started());
    RecordedHost recorded;  // answers Yes: stop the upload
    LogCapture log;
    ScriptedQuestions questions;
    // The update panel takes the firmware path from these scripted answers.
    questions.paths << firmware;
    questions.answers = {Answer::Yes};
    Maintenance m;
    QPointer<MainWindow> window;
    QPointer<UpdatePanel> panel;
    QElapsedTimer sinceClose;
    int stoppedAt = -1;

    ProgramParts parts;
    parts.createMainWindow = [&](ShellWindows&) {
      auto made = std::make_unique<MainWindow>(recorded.host(shippedEditorFiles()));
      window = made.get();
      return MainWindowStart{std::move(made), true};
    };
    parts.createUpdatePanel = [&](ShellWindows&) {
      auto made = std::make_unique<UpdatePanel>(m, &questions);
      panel = made.get();
      made->show();
      // Once the loop runs: connect, start an upload, and close the main window a quarter in.
      QTimer::singleShot(0, made.get(), [&] {
        connectSerialThroughDialog(*window, sim.process());
        QVERIFY(linkState().Connected);
        QTRY_VERIFY(panel->updateMenu->isEnabled());
        sim.sinceLastCall();
        connect(panel->transferProgress, &QProgressBar::valueChanged, panel, [&](int value) {
          // Fires once, at the first progress value of a quarter or more, and records that value
          // and when the close happened.
          if (stoppedAt >= 0 || value < panel->transferProgress->maximum() / 4) return;
          stoppedAt = value;
          sinceClose.start();
          window->close();
        });
        // Down in the update menu starts the upload.
        QTest::keyClick(panel->updateMenu, Qt::Key_Down);
      });
      return made;
    };
    // A test that went wrong before the close still ends.
    QObject guard;
    // Closes the main window after 60 seconds if it still exists, so a stuck case cannot hang the
    // run.
    QTimer::singleShot(60000, &guard, [&] {
      if (window) window->close();
    });
    QCOMPARE(runProgram(*qApp, parts), 0);
    const qint64 closedInMs = sinceClose.elapsed();
    qInfo("the run ended %lld ms after the main window was closed", closedInMs);

    QVERIFY(stoppedAt > 0);
    QVERIFY2(closedInMs < 1000, qPrintable(QString("the run ended %1 ms after the close").arg(closedInMs)));
    // QPointer is null, so the main window was deleted before runProgram returned.
    QVERIFY(window.isNull());
    QVERIFY(!LongOperation::running());
    // Exactly one question was asked, the one about stopping the update.
    QCOMPARE(recorded.questions.boxes.size(), 1);
    QCOMPARE(recorded.questions.boxes[0].text, QString("An update is running. Stop it and close the link?"));
    const UploadStop stop = uploadStopIn(log.lines);
    QVERIFY(stop.found);
    const int first = stop.first, last = stop.last;
    // The stop is logged right after the last block sent, and fewer than 32 blocks went out.
    QCOMPARE(stop.at, last + 1);
    QVERIFY(last - first + 1 < 32);
    // The module got the blocks the line names and no more.
    QCOMPARE(int(sim.process().settledErrorOutput().count("upload block received")), last - first + 1);
    resetLink();
  }
};

QTEST_MAIN(QuitTest)
#include "quit_test.moc"
