#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zarvox::test {

// A zarvox5-sim process serving its serial side on a pseudo-terminal in a fresh
// temporary folder, and with "--midi" among the options its MIDI ports too (the start
// then waits for them). Stopped with SIGTERM when the object goes away.
class SimProcess {
public:
  explicit SimProcess(const QStringList& extraArgs = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool started() const { return started_; }
  // The symlink to the terminal; open this path as the serial port.
  QString linkPath() const { return linkPath_; }
  // The terminal the simulator printed on start.
  QString ttyPath() const { return ttyPath_; }
  qint64 pid() const { return process_.processId(); }
  void sendSignal(int signal);
  // Stops the simulator; returns its exit code (-1 when it did not exit by itself).
  int stop();
  // Its exit code once it ends by itself within the time; -1 when it crashed, -2 when it runs on.
  int waitForExit(int timeoutMs);
  QString tempPath(const QString& name) const { return dir_.filePath(name); }
  // Its stderr since the last call.
  QByteArray errorOutput();
  // Its stderr since the last call, read until it has been quiet for `quietMs` (at most
  // `timeoutMs`): what it reported about everything it answered so far.
  QByteArray settledErrorOutput(int quietMs = 20, int timeoutMs = 3000);
  // Waits until its stderr since the last errorOutput() holds `text`.
  bool waitForErrorOutput(const QByteArray& text, int timeoutMs = 10000);
  // Waits for a stdout line that starts with `prefix` (e.g. "midi: " once the MIDI ports
  // exist) and takes it; lines that came earlier and were not taken count too.
  // Returns the line, or an empty text when none came in time.
  QString waitForLine(const QString& prefix, int timeoutMs = 10000);

  static QString executable();

private:
  QTemporaryDir dir_;
  QProcess process_;
  QStringList lines_;
  QByteArray partial_;
  QByteArray errors_;
  QString linkPath_;
  QString ttyPath_;
  bool started_ = false;
};

}  // namespace zarvox::test
