// The log window: its lines, its menu, its receive pump, and its place between runs.
#include "link/base/log.h"
#include "link/serial/receive_pump.h"
#include "shell/ui/log_window.h"
#include "tests/shell/scripted_questions.h"
#include "tests/shell/temp_settings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QtTest>

using namespace zarvox;

class LogWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TempSettings> store;

private slots:
  // Each test gets a new settings store and an empty log, so positions and lines from one test do
  // not reach the next.
  void init() {
    store = std::make_unique<test::TempSettings>();
    ClearLog();
  }
  void cleanup() { store.reset(); }

  void showsLinesWrittenBeforeItExisted() {
    LogLine("# written at start-up");
    // The empty line shows up in the window's text as the doubled newline.
    LogLine("");
    LogWindow window;
    LogLine("### ERROR: written later");
    QCOMPARE(window.text(), QString("# written at start-up\n\n### ERROR: written later"));
    QCOMPARE(window.windowTitle(), QString("Log Window"));
    QVERIFY(window.logText->isReadOnly());
    QCOMPARE(window.logText->toolTip(), QString("Message Log window"));
  }

  void closingOnlyHidesAndKeepsTheLines() {
    LogWindow window;
    window.show();
    LogLine("# one");
    LogLine("# two");
    // close returns true, yet the window is only hidden and keeps receiving lines.
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    LogLine("# three, while hidden");
    window.show();
    QCOMPARE(window.text(), QString("# one\n# two\n# three, while hidden"));
    ClearLog();
    // ClearLog empties an existing window's text as well.
    QCOMPARE(window.text(), QString());
  }

  // A window left open all day keeps the newest lines and drops the oldest.
  void keepsTheNewestLinesOfALongRun() {
    LogWindow window;
    const int written = kMaxLogLines + 7;
    for (int i = 0; i < written; ++i) LogLine(QString("# line %1").arg(i));
    const QStringList shown = window.text().split('\n');
    QCOMPARE(shown.size(), kMaxLogLines);
    QCOMPARE(shown.first(), QString("# line 7"));
    QCOMPARE(shown.last(), QString("# line %1").arg(written - 1));
  }

  void copyAllPutsTheWholeLogOnTheClipboard() {
    LogWindow window;
    for (int i = 0; i < 300; ++i) LogLine(QString("# line %1").arg(i));
    // Copy all is then tried with no selection and the view at the top, and the clipboard must
    // still hold all 300 lines.
    window.logText->moveCursor(QTextCursor::Start);  // nothing selected, view at the top
    window.copyAllAction->trigger();
    const QStringList copied = QGuiApplication::clipboard()->text().split('\n');
    QCOMPARE(copied.size(), 300);
    QCOMPARE(copied.first(), QString("# line 0"));
    QCOMPARE(copied.last(), QString("# line 299"));
  }

  void saveLogWritesTheFile() {
    test::ScriptedQuestions questions;
    LogWindow window(nullptr, &questions);
    LogLine("# Zarvox.5 found");
    LogLine("### WARNING: Firmware deprecated, params invalid.");
    QTemporaryDir dir;
    // The scripted answer gives the path the save question returns.
    questions.paths = {dir.filePath("session.txt")};
    window.saveLogAction->trigger();
    QFile file(dir.filePath("session.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // In the file every line ends with a newline, the last one too, unlike the window's text.
    QCOMPARE(QString::fromUtf8(file.readAll()), QString("# Zarvox.5 found\n### WARNING: Firmware deprecated, params invalid.\n"));
    QCOMPARE(questions.fileQuestions.size(), 1);
    QCOMPARE(questions.fileQuestions[0].proposedName, QString("zarvox5_log.txt"));
    QVERIFY(questions.messages.isEmpty());
  }

  void saveLogCancelledOrFailing() {
    test::ScriptedQuestions questions;
    LogWindow window(nullptr, &questions);
    LogLine("# something");
    // With no path scripted, the question comes back as cancelled.
    QVERIFY(!window.saveLogAs());  // cancelled: no path, nothing said
    QVERIFY(questions.messages.isEmpty());

    QTemporaryDir dir;
    // Saving into a folder that does not exist fails, which brings one message with the error
    // icon.
    questions.paths = {dir.filePath("no such folder/log.txt")};
    QVERIFY(!window.saveLogAs());
    QCOMPARE(questions.messages.size(), 1);
    QVERIFY(questions.messages[0].startsWith("The log could not be saved to " + dir.filePath("no such folder/log.txt")));
    QCOMPARE(questions.icons[0], BoxIcon::Error);
  }

  void hostsTheReceivePumpWhileItExists() {
    // The pump exists only while a window exists, and it runs on that window's timer.
    QCOMPARE(ReceivePump::instance(), nullptr);
    {
      LogWindow window;
      QVERIFY(ReceivePump::instance() != nullptr);
      QCOMPARE(&ReceivePump::instance()->timer(), &window.receivePumpTimer());
      QCOMPARE(window.receivePumpTimer().interval(), 10);
      QVERIFY(window.receivePumpTimer().isActive());
      QSignalSpy ticks(&window.receivePumpTimer(), &QTimer::timeout);
      // QTRY_VERIFY keeps running events until the 10 ms timer has fired at least three times.
      QTRY_VERIFY(ticks.count() >= 3);
    }
    QCOMPARE(ReceivePump::instance(), nullptr);
  }

  void firstRunOpensAtTheDesignPlaceAndWritesItsFourValues() {
    QVERIFY(!QFileInfo::exists(store->filePath()));
    {
      LogWindow window;
      QCOMPARE(window.pos(), QPoint(114, 480));
      QCOMPARE(window.size(), QSize(293, 265));
      // The four values are written only when the window is destroyed.
      QVERIFY2(!QFileInfo::exists(store->filePath()), "nothing is written before the end");
    }
    QSettings settings(store->filePath(), QSettings::IniFormat);
    QCOMPARE(settings.value("LogFormTop").toInt(), 480);
    QCOMPARE(settings.value("LogFormLeft").toInt(), 114);
    QCOMPARE(settings.value("LogFormHeight").toInt(), 265);
    QCOMPARE(settings.value("LogFormWidth").toInt(), 293);
  }

  void movedAndResizedWindowReopensInPlace() {
    {
      LogWindow window;
      window.show();
      // The move and resize are saved when this window goes out of scope, and the next window
      // reads them back.
      window.move(40, 60);
      window.resize(500, 320);
    }
    LogWindow reopened;
    QCOMPARE(reopened.pos(), QPoint(40, 60));
    QCOMPARE(reopened.size(), QSize(500, 320));
    reopened.show();
    // Showing the window does not move it from the place it read.
    QCOMPARE(reopened.pos(), QPoint(40, 60));
  }

  void unreadableSettingsLeaveTheDesignPlace_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("logged");
    QTest::newRow("text for a number") << QByteArray(
                                              "[General]\nLogFormTop=abc\nLogFormLeft=xyz\nLogFormHeight=\nLogFormWidth=wide\n")
                                       << "# WARNING: Setting LogFormTop holds \"abc\", not a whole number; it is left out.";
    // The length is given because the data holds a zero byte, which would otherwise end the
    // string.
    QTest::newRow("binary junk") << QByteArray("\xff\xfe\x00\x01[General\nLogFormTop\x80=\x01\x02", 24) << "";
    QTest::newRow("section of another kind") << QByteArray("[%General\nLogFormTop=@Rect(1 2 3 4)\n") << "";
  }
  void unreadableSettingsLeaveTheDesignPlace() {
    QFETCH(QByteArray, file);
    QFETCH(QString, logged);
    store->writeFile(file);
    LogWindow window;
    QCOMPARE(window.pos(), QPoint(114, 480));
    QCOMPARE(window.size(), QSize(293, 265));
    // Only rows that name a line check the log; all rows check the design place.
    if (!logged.isEmpty()) QVERIFY2(window.text().split('\n').contains(logged), qPrintable(window.text()));
  }

  void placeOffEveryScreenFallsBackToTheDesignPosition_data() {
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QPoint>("expected");
    // Rows are placed relative to the primary screen's available area.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("far left and above") << QPoint(-5000, -5000) << QPoint(114, 480);
    QTest::newRow("beyond the right edge") << QPoint(screen.right() + 1, 10) << QPoint(114, 480);
    QTest::newRow("below the bottom") << QPoint(10, screen.bottom() + 1) << QPoint(114, 480);
    // Only a place that leaves no part of the window on any screen falls back; at x = -200 with a
    // width of 400, 200 pixels remain visible.
    QTest::newRow("partly off the left edge") << QPoint(-200, 10) << QPoint(-200, 10);
    QTest::newRow("one corner still on the screen")
        << QPoint(screen.right() - 5, screen.bottom() - 5) << QPoint(screen.right() - 5, screen.bottom() - 5);
  }
  void placeOffEveryScreenFallsBackToTheDesignPosition() {
    QFETCH(QPoint, stored);
    QFETCH(QPoint, expected);
    {
      QSettings settings(store->filePath(), QSettings::IniFormat);
      settings.setValue("LogFormTop", stored.y());
      settings.setValue("LogFormLeft", stored.x());
      settings.setValue("LogFormHeight", 300);
      settings.setValue("LogFormWidth", 400);
    }
    LogWindow window;
    QCOMPARE(window.pos(), expected);
    // The stored size is used even when the position falls back.
    QCOMPARE(window.size(), QSize(400, 300));
  }
};

QTEST_MAIN(LogWindowTest)
#include "log_window_test.moc"
