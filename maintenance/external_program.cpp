/*
 * Starts an external program directly and waits for it, either by blocking the thread or in a
 * local event loop, then logs and shows how it ended.
 */
#include "maintenance/external_program.h"

#include "link/base/log.h"
#include "maintenance/maintenance.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

namespace zarvox {

bool RunExternalAndWait(Maintenance& m, const QString& path, bool noEvents) {
  const QFileInfo file(path);
  const QString name = file.fileName();
  QProcess process;
  // Started directly, never through a shell: the path is the program, nothing in it is a command.
  process.setProgram(file.absoluteFilePath());
  process.setWorkingDirectory(file.absolutePath());
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.setInputChannelMode(QProcess::ForwardedInputChannel);
  // A start is tried only for an executable file; otherwise the error text comes from a process
  // that never started.
  bool started = file.isFile() && file.isExecutable();
  if (started) {
    process.start();
    started = process.waitForStarted();
  }
  if (!started) {
    LogLine(QStringLiteral("### ERROR: cannot start %1: %2").arg(path, process.errorString()));
    m.addMessage(QStringLiteral("ERROR starting ") + name + u'!');
    return false;
  }
  LogLine(QStringLiteral("# Started ") + path);
  if (noEvents) {
    process.waitForFinished(-1);
  } else {
    QEventLoop loop;
    // The loop ends when the program finishes, when it fails, or when the application starts
    // quitting.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    // exec() is entered only while the program still runs, since a loop started after the end
    // would get no quit signal.
    if (process.state() != QProcess::NotRunning) loop.exec();
  }
  bool ended = process.state() == QProcess::NotRunning;
  // A crash counts as not ended, so the result is false.
  if (ended && process.exitStatus() == QProcess::CrashExit) {
    LogLine(QStringLiteral("### ERROR: %1 crashed").arg(name));
    ended = false;
  } else if (ended) {
    LogLine(QStringLiteral("# %1 ended with code %2").arg(name).arg(process.exitCode()));
  }
  // The program can still be running only when the loop quit for the application's exit or an
  // error; the QProcess going out of scope then stops it.
  if (process.state() != QProcess::NotRunning)
    LogLine(QStringLiteral("### WARNING: the program quits while %1 runs; it is stopped").arg(name));
  m.addMessage(name + QStringLiteral(" terminated."));
  return ended;
}

}  // namespace zarvox
