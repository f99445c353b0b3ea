#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The target that includes this defines ZARVOX_CLI_PATH, the zarvox5-cli it runs.
namespace zarvox::test {

// What a program printed, byte for byte, for tests that compare files written to stdout.
struct ProgramRun {
  int exitCode = -1;  // -1: crashed or timed out
  QByteArray out;
  QString err;
};

// Runs `program` to its end without a terminal on any side, as in a script: `input` goes to
// stdin, which then closes so that no question waits; one that runs longer than `timeoutMs`
// is killed and says "timed out".
inline ProgramRun runProgram(const QString& program, const QStringList& args, const QByteArray& input = {},
                             int timeoutMs = 120000) {
  QProcess p;
  p.start(program, args);
  p.write(input);
  p.closeWriteChannel();
  ProgramRun r;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.err = QStringLiteral("timed out");
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

struct CliRun {
  int exitCode = -1;  // -1: crashed or timed out
  QString out;
  QString err;
};

inline CliRun runCli(const QStringList& args, int timeoutMs = 120000) {
  const ProgramRun r = runProgram(QStringLiteral(ZARVOX_CLI_PATH), args, {}, timeoutMs);
  return {r.exitCode, QString::fromLocal8Bit(r.out), r.err};
}

}  // namespace zarvox::test
