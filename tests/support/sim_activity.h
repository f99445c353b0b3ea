#pragma once

#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "tests/support/sim_process.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStringList>
#include <QtTest>

namespace zarvox::test {

// What a --verbose simulator reports, line by line ("'1005=42' -> >", "upload block
// received, sum 1234", "midi: F0 00 ... F7 -> ..."). Each call asks the module something
// known, over whichever link is open, and waits until its report has come, so nothing is
// still on the way.
class SimActivity {
public:
  explicit SimActivity(const QStringList& extraArgs = {}) : sim_(QStringList{"--verbose"} + extraArgs) {}
  SimProcess& process() { return sim_; }

  QStringList sinceLastCall() {
    // Over MIDI the program itself asks for #1511 on connecting: a number nothing else asks for closes there.
    const bool midi = linkState().MidiOpen;
    QString reply;
    SendCmd(midi ? "9999?" : "1511?", 1000, reply);
    QDeadlineTimer deadline(5000);
    for (;;) {
      seen_ += QString::fromLocal8Bit(sim_.errorOutput());
      QStringList lines;
      qsizetype at = consumed_;
      for (qsizetype end; (end = seen_.indexOf(u'\n', at)) >= 0; at = end + 1) {
        const QString line = seen_.mid(at, end - at).remove(QStringLiteral("zarvox5-sim: "));
        if (midi ? line.startsWith(kQueryOverMidi) : line.startsWith("'1511?' ->")) {
          consumed_ = end + 1;
          return lines;
        }
        lines << line;
      }
      if (deadline.hasExpired()) return lines << "(no report of the closing query)";
      QTest::qWait(5);
    }
  }

  // The module command lines among the reports, without the link checks of a script's start
  // (an empty line for the prompt, "254?").
  static QStringList commands(const QStringList& lines) {
    static const QRegularExpression command("^'([^']*)' ->");
    QStringList out;
    for (const QString& line : lines) {
      const auto match = command.match(line);
      if (match.hasMatch() && !match.captured(1).isEmpty() && match.captured(1) != "254?") out << match.captured(1);
    }
    return out;
  }

  // The MIDI messages the module got, as the hex bytes of each report (the closing query's
  // report is not among the lines).
  static QStringList midiRequests(const QStringList& lines) { return lines.filter(QRegularExpression("^midi: [0-9A-F]{2} ")); }

private:
  // "9999?" as the module gets it over MIDI: a request for the text of #9999.
  static constexpr const char* kQueryOverMidi = "midi: F0 00 20 04 33 17 4E 0F F7 ->";
  SimProcess sim_;
  QString seen_;
  qsizetype consumed_ = 0;
};

}  // namespace zarvox::test
