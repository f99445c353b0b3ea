#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The target that includes this defines ZARVOX_CLI_PATH, the zarvox5-cli it runs.
namespace zarvox::test {

struct CliRun {
  int exitCode = -1;  // -1: crashed or timed out
  QString out;
  QString err;
};

// Runs zarvox5-cli to its end, stdin on the null device so that no question waits for a
// terminal; one that runs longer than `timeoutMs` is killed and says "timed out".
inline CliRun runCli(const QStringList& args, int timeoutMs = 120000) {
  QProcess p;
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(QStringLiteral(ZARVOX_CLI_PATH), args);
  CliRun r;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.err = QStringLiteral("timed out");
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

}  // namespace zarvox::test
