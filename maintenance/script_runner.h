#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace zarvox {

class Maintenance;
class NamedActions;

// How a script run ended. The panel shows the lines only; the CLI also judges the whole.
struct ScriptRunResult {
  bool started = false;   // the link answered and the file was there
  QString failedCommand;  // the script command that stopped the run; empty when none did
  // What went wrong without stopping the run: a refused module line, an update word whose
  // file was missing, a button not found or not available here.
  QStringList problems;
  bool ok() const { return started && failedCommand.isEmpty() && problems.isEmpty(); }
};

// Runs configuration scripts: module lines go to the module, lines that begin with a point
// are script commands (connect, update words, activation, buttons pressed by caption).
// The messages go to the Maintenance's output, the preset question to its Questions.
class ScriptRunner {
public:
  ScriptRunner(Maintenance& m, const NamedActions& actions) : m_(m), actions_(actions) {}

  // The folder of the update files, ending with a separator (default: folders().UpdatesFolder).
  void setUpdatesFolder(const QString& folder) { updatesFolder_ = folder; }
  // The state of the panel's "Use Shadow DF" check box, for FPGA and scan driver uploads.
  void setUseShadowDf(bool on) { useShadowDf_ = on; }
  // The main window's connect sequence; without one "CONNECT" on a closed link is
  // reported as not available.
  void setConnectAndLoad(std::function<void()> connect) { connectAndLoad_ = std::move(connect); }

  ScriptRunResult RunScriptFile(const QString& path);
  // The lines of an open script of `count` lines, on a link RunScriptFile has verified.
  ScriptRunResult RunScriptLines(QIODevice& file, const QString& name, int count);
  // One script command (the line without its point). False stops the script.
  bool RunScriptCommand(const QString& command);

private:
  bool runUpdate(const QString& command, int kind, double f, int e, int d, const QString& valueText);
  bool runDspUpdate(int kind, int e, const QString& valueText);
  bool pressButton(const QString& command, int kind, double f);
  bool activate();
  void problem(const QString& what) { run_.problems.append(what); }

  Maintenance& m_;
  const NamedActions& actions_;
  QString updatesFolder_;
  bool useShadowDf_ = true;
  std::function<void()> connectAndLoad_;
  ScriptRunResult run_;
  // An activation of this run took the firmware over (even if another part was refused).
  bool firmwareActivated_ = false;
};

}  // namespace zarvox
