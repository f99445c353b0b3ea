/*
 * Runs the simulator as a child QProcess and keeps its two output streams apart: stdout is cut
 * into lines held in lines_ until waitForLine takes one, and stderr gathers in errors_ until
 * errorOutput hands it out and clears it. The stderr readers switch the read channel to stderr
 * while they wait, so that waitForReadyRead wakes on stderr, and then switch it back to stdout.
 */
#include "tests/support/sim_process.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <csignal>
#include <utility>

namespace zarvox::test {

QString SimProcess::executable() { return QStringLiteral(ZARVOX_SIM_PATH); }

SimProcess::SimProcess(const QStringList& extraArgs) {
  linkPath_ = dir_.filePath(QStringLiteral("zarvox-tty"));
  QStringList args{QStringLiteral("--serial-link"), linkPath_};
  args += extraArgs;
  process_.start(executable(), args);
  if (!process_.waitForStarted(5000)) return;
  // The simulator prints the terminal's path once the link is in place.
  ttyPath_ = waitForLine(QStringLiteral("/"));
  // The simulator counts as started only when it printed a line beginning with "/" and the symlink
  // exists; with --midi it must also print a "midi: " line.
  started_ = !ttyPath_.isEmpty() && QFileInfo::exists(linkPath_);
  if (extraArgs.contains(QStringLiteral("--midi"))) started_ = started_ && !waitForLine(QStringLiteral("midi: ")).isEmpty();
}

QString SimProcess::waitForLine(const QString& prefix, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
      // "midi: off" never satisfies a wait for "midi: ", because it says the ports are absent.
      if (!lines_[i].startsWith(prefix) || lines_[i] == QLatin1String("midi: off")) continue;
      const QString line = lines_[i];
      // Drops the taken line and every line before it: with ["a", "/dev/pts/3", "b"] and prefix
      // "/", only ["b"] stays.
      lines_.remove(0, i + 1);
      return line;
    }
    if (deadline.hasExpired() || process_.state() != QProcess::Running) return {};
    // The wait is at least 1 ms, so a remaining time of -1 never reaches QProcess, which would
    // read it as no timeout.
    process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    partial_ += process_.readAllStandardOutput();
    // partial_ holds the bytes of an unfinished line until its newline arrives.
    for (qsizetype nl; (nl = partial_.indexOf('\n')) >= 0; partial_.remove(0, nl + 1))
      lines_.append(QString::fromLocal8Bit(partial_.left(nl)).trimmed());
  }
}

SimProcess::~SimProcess() { stop(); }

void SimProcess::sendSignal(int signal) {
  if (process_.state() == QProcess::Running) ::kill(static_cast<pid_t>(process_.processId()), signal);
}

int SimProcess::stop() {
  if (process_.state() == QProcess::NotRunning) return process_.exitCode();
  process_.terminate();
  // SIGTERM first; if the simulator has not ended after 5 s, it is killed and the result is -1.
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(2000);
    return -1;
  }
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

int SimProcess::waitForExit(int timeoutMs) {
  if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeoutMs)) return -2;
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

// Bytes buffered by the waiting readers come before the unread ones.
QByteArray SimProcess::errorOutput() { return std::exchange(errors_, {}) + process_.readAllStandardError(); }

QByteArray SimProcess::settledErrorOutput(int quietMs, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  process_.setReadChannel(QProcess::StandardError);
  for (;;) {
    const QByteArray more = process_.readAllStandardError();
    errors_ += more;
    if (deadline.hasExpired() || process_.state() != QProcess::Running) break;
    // The loop ends once a read brings nothing and no more arrives within quietMs.
    if (more.isEmpty() && !process_.waitForReadyRead(int(std::min<qint64>(quietMs, deadline.remainingTime())))) break;
  }
  process_.setReadChannel(QProcess::StandardOutput);
  return errorOutput();
}

bool SimProcess::waitForErrorOutput(const QByteArray& text, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  process_.setReadChannel(QProcess::StandardError);
  for (;;) {
    errors_ += process_.readAllStandardError();
    if (errors_.contains(text) || deadline.hasExpired() || process_.state() != QProcess::Running) break;
    process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
  }
  process_.setReadChannel(QProcess::StandardOutput);
  // errors_ is not cleared here, so the next errorOutput still returns the matched text.
  return errors_.contains(text);
}

}  // namespace zarvox::test
