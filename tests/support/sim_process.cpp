#include "tests/support/sim_process.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <csignal>

namespace zarvox::test {

QString SimProcess::executable() { return QStringLiteral(ZARVOX_SIM_PATH); }

SimProcess::SimProcess(const QStringList& extraArgs) {
  linkPath_ = dir_.filePath(QStringLiteral("zarvox-tty"));
  QStringList args{QStringLiteral("--serial-link"), linkPath_};
  args += extraArgs;
  process_.start(executable(), args);
  if (!process_.waitForStarted(5000)) return;
  // The simulator prints the terminal's path once the link is in place.
  QDeadlineTimer deadline(10000);
  QByteArray out;
  while (!deadline.hasExpired() && !out.contains('\n')) {
    if (!process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
    out += process_.readAllStandardOutput();
  }
  ttyPath_ = QString::fromLocal8Bit(out.left(out.indexOf('\n'))).trimmed();
  started_ = !ttyPath_.isEmpty() && QFileInfo::exists(linkPath_);
}

SimProcess::~SimProcess() { stop(); }

void SimProcess::sendSignal(int signal) {
  if (process_.state() == QProcess::Running) ::kill(static_cast<pid_t>(process_.processId()), signal);
}

int SimProcess::stop() {
  if (process_.state() == QProcess::NotRunning) return process_.exitCode();
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(2000);
    return -1;
  }
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QByteArray SimProcess::errorOutput() { return process_.readAllStandardError(); }

}  // namespace zarvox::test
