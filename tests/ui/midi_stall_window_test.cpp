// The main window against a JACK server that stops answering (SIGSTOP) during a connect and
// during "Get All Values": the window keeps handling events, each operation ends within its
// time-outs with a message, the window shows the link lost, and once the server goes on a
// connect works in the same program.
#include "editor/ui/main_window.h"
#include "editor/ui/param_grid.h"
#include "link/base/link_state.h"
#include "link/midi/midi_jack_call.h"
#include "link/midi/midi_ports.h"
#include "link/ui/deviceselect.h"
#include "maintenance/maintenance.h"
#include "maintenance/ui/message_field.h"
#include "maintenance/ui/update_panel.h"
#include "tests/shell/scripted_questions.h"
#include "tests/shell/temp_settings.h"
#include "tests/support/jack_server.h"
#include "tests/support/link_reset.h"
#include "tests/support/module_times.h"
#include "tests/support/temp_files.h"
#include "tests/ui/main_window_fixture.h"

#include <QElapsedTimer>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QPushButton>
#include <QtTest>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// The longest time the event loop did not turn while it runs: a timer's ticks, 20 ms apart.
class LoopGaps {
public:
  LoopGaps() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start(20);
    clock_.start();
  }
  qint64 longestMs() const { return longest_; }

private:
  void tick() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Stops the JACK server as the first log line with `text` is written (on the thread that
// logs it, so that the operation cannot run on past that point first).
class ServerStopper : public LogView {
public:
  ServerStopper(JackServer& jack, QString text) : jack_(jack), text_(std::move(text)) { AttachLogView(this); }
  ~ServerStopper() override { DetachLogView(this); }
  void appendLogLine(const QString& line) override {
    if (stopped || !line.contains(text_)) return;
    stopped = true;
    jack_.pause();
  }
  void clearLogLines() override {}
  bool stopped = false;

private:
  JackServer& jack_;
  QString text_;
};

bool logged(const LogCapture& log, const QString& text) {
  return std::any_of(log.lines.begin(), log.lines.end(), [&](const QString& l) { return l.contains(text); });
}

}  // namespace

class MidiStallWindowTest : public QObject {
  Q_OBJECT

private slots:
  void init() {
    qputenv("ZARVOX_MIDI_API", "jack");
    jack_ = std::make_unique<JackServer>();
    QVERIFY(jack_->started());
    sim_ = std::make_unique<SimProcess>(QStringList{"--midi"});
    QVERIFY(sim_->started());
  }

  void cleanup() {
    jack_->resume();
    resetLink();
    MidiInputPorts().Release();
    MidiOutputPorts().Release();
    sim_.reset();
    jack_.reset();
    qunsetenv("ZARVOX_MIDI_API");
  }

  void aConnectToAStoppedServerKeepsTheWindowTurningAndAConnectWorksAfterwards() {
    RecordedHost recorded;
    LogCapture log;
    MainWindow window(recorded.host(shippedEditorFiles()));
    answerDeviceDialog(window, [this](Tdeviceselectbox& dialog) {
      jack_->pause();
      dialog.OKButton->click();
    });
    QElapsedTimer connect;
    connect.start();
    {
      LoopGaps gaps;
      window.connectButton->click();
      // Without a bound the click would not return before the server goes on.
      QVERIFY2(connect.elapsed() >= kJackAnswerMs, qPrintable(log.lines.join(u'|')));
      QVERIFY2(gaps.longestMs() < 1000, qPrintable(QString::number(gaps.longestMs())));
    }
    QVERIFY(!linkState().Connected);
    QVERIFY2(logged(log, QStringLiteral("### ERROR: the JACK server does not answer (")), qPrintable(log.lines.join(u'|')));
    QCOMPARE(window.linkStatusLabel->text(), QString("not connected"));
    QVERIFY(window.connectButton->isEnabled());

    jack_->resume();
    // The server answers again once it has caught up (the simulator's client is still there).
    QCOMPARE(jack_->clientsNamed(QStringLiteral("zarvox5-sim-in")), 1);
    answerDeviceDialog(window, [](Tdeviceselectbox& dialog) { dialog.OKButton->click(); });
    window.connectButton->click();
    QVERIFY2(linkState().Connected && linkState().MidiOpen, qPrintable(log.lines.join(u'|')));
    QVERIFY(log.has("# Done!"));
    QCOMPARE(window.linkStatusLabel->text().left(4), QString("MIDI"));
  }

  void getAllWithTheServerStoppedEndsShowsTheLinkLostAndKeepsNoValueAsFresh() {
    RecordedHost recorded;
    LogCapture log;
    MainWindow window(recorded.host(shippedEditorFiles()));
    answerDeviceDialog(window, [](Tdeviceselectbox& dialog) { dialog.OKButton->click(); });
    window.connectButton->click();
    QVERIFY2(linkState().Connected && linkState().MidiOpen, qPrintable(log.lines.join(u'|')));
    QCOMPARE(window.paramEditor().table.rowsNotFromModule(), 0);

    // Stopped once the read is under way, as a user's server might stop: as the first block
    // is asked for. (A timer was too late on a busy machine: the read had ended first.)
    log.lines.clear();
    ServerStopper stopper(*jack_, QStringLiteral("# Receive "));
    QElapsedTimer getAll;
    getAll.start();
    {
      LoopGaps gaps;
      window.getAllButton->click();
      QVERIFY2(gaps.longestMs() < 1000, qPrintable(QString::number(gaps.longestMs())));
    }
    QVERIFY2(stopper.stopped, "the server was never stopped");
    // One reply wait notices the stopped server; the reads after it end at once.
    QVERIFY2(getAll.elapsed() < 4 * kJackAnswerMs, qPrintable(QString::number(getAll.elapsed())));
    QVERIFY2(logged(log, QStringLiteral("### ERROR: MIDI link lost: ")), qPrintable(log.lines.join(u'|')));
    QVERIFY(logged(log, QStringLiteral("the JACK server does not answer")));
    QVERIFY(!linkState().MidiOpen);
    QCOMPARE(window.linkStatusLabel->text(), QString("link lost"));
    // What did not arrive is not shown as read from the module.
    const int unread = window.paramEditor().table.rowsNotFromModule();
    QVERIFY(unread > 0);
    QCOMPARE(window.valuesSourceLabel->text(), QStringLiteral("%1 values not read from the module (dimmed)").arg(unread));

    jack_->resume();
    QCOMPARE(jack_->clientsNamed(QStringLiteral("zarvox5-sim-in")), 1);
    window.CloseLink();
    answerDeviceDialog(window, [](Tdeviceselectbox& dialog) { dialog.OKButton->click(); });
    window.connectButton->click();
    QVERIFY2(linkState().Connected && linkState().MidiOpen, qPrintable(log.lines.join(u'|')));
    QCOMPARE(window.paramEditor().table.rowsNotFromModule(), 0);
    QCOMPARE(window.linkStatusLabel->text().left(4), QString("MIDI"));
  }

  void anUploadWithTheServerStoppedEndsWithAMessageAndShowsTheLinkLost() {
    TempSettings store;
    QTemporaryDir dir;
    const QString firmware = writeFile(dir, "firmware.bin", QByteArray(131072, '\x3C'));
    QVERIFY(!firmware.isEmpty());
    RecordedHost recorded;
    LogCapture log;
    ScriptedQuestions questions;
    questions.paths << firmware;
    Maintenance m;
    m.times = moduleTimesFor({});
    UpdatePanel panel(m, &questions);
    MainWindow window(recorded.host(shippedEditorFiles()));
    answerDeviceDialog(window, [](Tdeviceselectbox& dialog) { dialog.OKButton->click(); });
    window.connectButton->click();
    QVERIFY2(linkState().Connected && linkState().MidiOpen, qPrintable(log.lines.join(u'|')));
    panel.show();
    QTRY_VERIFY(panel.updateMenu->isEnabled());

    // Stopped a quarter into the upload.
    bool stopped = false;
    connect(panel.transferProgress, &QProgressBar::valueChanged, &panel, [&](int value) {
      if (stopped || value < panel.transferProgress->maximum() / 4) return;
      stopped = true;
      jack_->pause();
    });
    QElapsedTimer upload;
    upload.start();
    {
      LoopGaps gaps;
      QTest::keyClick(panel.updateMenu, Qt::Key_Down);
      QVERIFY2(gaps.longestMs() < 1000, qPrintable(QString::number(gaps.longestMs())));
    }
    QVERIFY(stopped);
    QVERIFY2(upload.elapsed() < 60000, qPrintable(QString::number(upload.elapsed())));
    const QStringList lines = panel.messageField->lines();
    QVERIFY2(lines.contains("WARNING: Update failed or cancelled!"), qPrintable(lines.join(u'|')));
    QVERIFY(!lines.contains("Firmware Update OK"));
    QVERIFY(!m.FirmwarePending);
    QVERIFY2(logged(log, QStringLiteral("### ERROR: MIDI link lost: ")), qPrintable(log.lines.join(u'|')));
    QVERIFY(logged(log, QStringLiteral("the JACK server does not answer")));
    QCOMPARE(window.linkStatusLabel->text(), QString("link lost"));

    jack_->resume();
    QCOMPARE(jack_->clientsNamed(QStringLiteral("zarvox5-sim-in")), 1);
    window.CloseLink();
    answerDeviceDialog(window, [](Tdeviceselectbox& dialog) { dialog.OKButton->click(); });
    window.connectButton->click();
    QVERIFY2(linkState().Connected && linkState().MidiOpen, qPrintable(log.lines.join(u'|')));
  }

private:
  std::unique_ptr<JackServer> jack_;
  std::unique_ptr<SimProcess> sim_;
};

QTEST_MAIN(MidiStallWindowTest)
#include "midi_stall_window_test.moc"
