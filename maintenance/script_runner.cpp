/*
 * Runs a maintenance script, a text file of module lines, "." commands the runner interprets, and
 * "/" comment lines. RunScriptFile checks the file and the link, then RunScriptLines reads it line
 * by line, shows progress and ends on a failed "." command or a stop request. Problems that do not
 * end the run are collected through problem(). A "." command is upper-cased, split from any IF
 * condition and sent to CONNECT, activate, runUpdate with the kUpdateKinds table, or pressButton
 * for a named panel action. run_ and firmwareActivated_ are reset at each run and carry its
 * result.
 */
#include "maintenance/script_runner.h"
#include "shell/long_operation.h"

#include "link/base/codepage.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/base/wait.h"
#include "link/command_layer.h"
#include "link/reply_parse.h"
#include "maintenance/activation.h"
#include "maintenance/dsp_update.h"
#include "maintenance/file_checks.h"
#include "maintenance/maintenance.h"
#include "shell/named_actions.h"
#include "maintenance/panel_notices.h"
#include "maintenance/script_text.h"
#include "maintenance/update_procedures.h"
#include "shell/folders.h"
#include "shell/questions.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace zarvox {
namespace {

constexpr int kVerifyRetries = 5;
constexpr int kShortReplyMs = 200;
constexpr int kLongReplyMs = 5000;  // for the commands from 8000 on, which write flash
constexpr int kLongCommandFrom = 8000;
constexpr int kPresetInitMs = 10000;

// Rounded hundredths of the fraction only: 3.45 gives 45, 3.05 gives 5, and -1.23 gives -23.
int hundredths(double x) { return int(std::lround((x - std::trunc(x)) * 100)); }

// A module line with a control character would be cut into several commands on the way.
bool holdsControlCharacter(const QString& line) {
  for (QChar c : line)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  return false;
}

// The number after a condition, read three ways: as written, its hundredths, its whole part.
struct ScriptValue {
  double f;
  // For the value "3.45": e is 45, compared by SCAN with ScanVersion and by the DSP word with the
  // DSP version's hundredths.
  int e;
  // For "3.45" d is 3, from ParseLeadingInt; the FPGA word runs on any difference from
  // FPGAversion.
  int d;
};

// One update word of a script. A word with a version rule runs when the script gives no
// condition or when the rule says the module's part is older; its failure stops the script.
// A word without one always runs and its failure is only counted. "%1" in a line is the file.
struct UpdateKind {
  const char* word;
  const char* file;  // in the updates folder; null: the scan driver file the board names
  int waitMinutes;   // the wait notice before the upload; 0 shows none
  // Null marks a word without a version rule, which runs whatever condition the script gives.
  bool (*newer)(const ScriptValue& v, const t_BoardInfo& board);
  bool asksFirst;  // skipped without its file, and only after the user agreed
  // useShadow is passed to every upload, but only the FPGA and SCAN uploads use it.
  bool (*upload)(Maintenance& m, const QString& path, bool useShadow);
  const char* okLine;
  const char* failLine;
  // Null for the words without a version rule, which never report being up to date.
  const char* upToDateLine;
};

// Looked for in this order: the first word the command contains wins.
constexpr UpdateKind kUpdateKinds[] = {
    {"FIRMW", "firmware.bin", 2, [](const ScriptValue& v, const t_BoardInfo& b) { return v.f > b.FirmwareVersion; }, false,
     [](Maintenance& m, const QString& path, bool) { return UpdateFirmware(m, path); }, "Firmware upload OK.",
     "WARNING: Firmware file not found or I/O error.", "Firmware was up to date."},
    {"EEPR", "eeprom.bin", 0, [](const ScriptValue& v, const t_BoardInfo& b) { return v.f > b.FirmwareVersion + 0.005; }, false,
     [](Maintenance& m, const QString& path, bool) { return UpdateEeprom(m, path); }, "EEPROM upload OK.",
     "WARNING: EEPROM file not found or I/O error.", "EEPROM was up to date."},
    {"FPGA", "zarvox_main.bin", 12, [](const ScriptValue& v, const t_BoardInfo& b) { return v.d != b.FPGAversion; }, false,
     [](Maintenance& m, const QString& path, bool useShadow) { return UpdateFpga(m, path, useShadow); }, "FPGA upload OK.",
     "WARNING: FPGA file not found or I/O error.", "FPGA was up to date."},
    {"WAVE", "waveset0.bin", 3, nullptr, false, [](Maintenance& m, const QString& path, bool) { return UpdateWavesets(m, path); },
     "Waveset upload OK.", "WARNING: Waveset file(s) not found or I/O error.", nullptr},
    {"COE", "fir_coe.dat", 0, nullptr, false,
     [](Maintenance& m, const QString& path, bool) { return UpdateFirCoefficients(m, path); }, "FIR coefficients upload done.",
     "WARNING: FIR coefficients file not found or I/O error.", nullptr},
    {"TAPER", "taper1.dat", 2, nullptr, false, [](Maintenance& m, const QString& path, bool) { return UpdateTaperings(m, path); },
     "Taperings upload OK.", "WARNING: Tapering file(s) not found or I/O error.", nullptr},
    {"SCAN", nullptr, 0, [](const ScriptValue& v, const t_BoardInfo& b) { return v.e > b.ScanVersion; }, false,
     [](Maintenance& m, const QString& path, bool useShadow) { return UpdateScanDriver(m, path, useShadow); },
     "Scan driver \"%1\" upload OK.", "WARNING: Scan driver \"%1\" not found or I/O error.", "Scan driver was up to date."},
    {"PRESET", "preset.dat", 5, nullptr, true,
     [](Maintenance& m, const QString& path, bool) { return UpdatePresetBlock(m, path); }, "Preset file upload OK.",
     "WARNING: Preset file not found or I/O error.", nullptr},
};

}  // namespace

ScriptRunResult ScriptRunner::RunScriptFile(const QString& path) {
  // Every early return below leaves run_.started false; only RunScriptLines sets it.
  run_ = {};
  firmwareActivated_ = false;
  // Checked before the link is touched: a file that is not text never reaches the module.
  if (QFileInfo(path).isFile() && !acceptScriptFile(m_, path)) return run_;
  // A path that is no file skips the text check and is reported as not found only after this link
  // check.
  if (!VerifyLink(kVerifyRetries)) {
    m_.addMessage(QStringLiteral("ERROR: ReSync failed!"));
    return run_;
  }
  const QString name = QFileInfo(path).fileName();
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
    m_.addMessage(QStringLiteral("ERROR: Script \"%1\" not found.").arg(name));
    m_.SetBusy(false);
    return run_;
  }
  // CountTextLines gives the count for the heading and the progress maximum; the lines themselves
  // come from the opened file.
  return RunScriptLines(file, name, CountTextLines(path));
}

ScriptRunResult ScriptRunner::RunScriptLines(QIODevice& file, const QString& name, int count) {
  run_ = {};
  firmwareActivated_ = false;
  run_.started = true;
  const LongOperation operation("A script");
  m_.SetBusy(true);
  m_.addMessage({});
  m_.addMessage(QStringLiteral("Running script \"%1\" (%2 lines)").arg(name).arg(count));
  m_.output().setProgressMaximum(count);

  // Every line read is counted, blank and comment lines too, so progress and warnings use the
  // file's own line numbers.
  int number = 0;
  while (!file.atEnd()) {
    QByteArray bytes = file.readLine();
    // "\n" then "\r" is stripped, so LF and CRLF endings both work; a CR elsewhere in the line
    // stays and makes the line refused below.
    if (bytes.endsWith('\n')) bytes.chop(1);
    if (bytes.endsWith('\r')) bytes.chop(1);
    const QString line = fromCp1252(bytes);
    m_.output().setProgress(++number);
    // Lines shorter than two characters are skipped without a log entry: an empty line, a lone "."
    // or "/".
    if (line.size() >= 2) {
      LogLine(line);
      if (line.startsWith(u'.')) {
        const QString command = line.mid(1);
        m_.addMessage(QStringLiteral("INI Script Cmd: ") + command);
        // A false result ends the loop; the command text is kept as failedCommand for the report
        // after the loop.
        if (!RunScriptCommand(command)) {
          run_.failedCommand = command;
          break;
        }
      } else if (!line.startsWith(u'/')) {
        if (holdsControlCharacter(line)) {
          m_.addMessage(QStringLiteral("WARNING: Line %1 not sent: it holds a control character.").arg(number));
          problem(QStringLiteral("line %1 holds a control character").arg(number));
        } else {
          QString reply;
          // The timeout follows the leading number: "8204?" gives 8204, at least 8000, so 5000 ms;
          // "3?" gives 200 ms.
          const int timeout = ParseLeadingInt(line) >= kLongCommandFrom ? kLongReplyMs : kShortReplyMs;
          // The reply does not stop the script; a refusal still counts against the run.
          if (!SendCmd(line, timeout, reply))
            problem(QStringLiteral("line %1 \"%2\" answered \"%3\"").arg(number).arg(line, reply));
        }
      }
    }
    QCoreApplication::processEvents();
    // A stop counts only while lines remain; a stop asked after the last line lets the run end
    // normally.
    if (LongOperation::stopRequested() && !file.atEnd()) {
      const QString done = QStringLiteral("Script stopped: lines 1 to %1 of %2 were run.").arg(number).arg(count);
      m_.addMessage(done);
      LogLine(QStringLiteral("# ") + done);
      LongOperation::noteStopped(done);
      problem(QStringLiteral("stopped after line %1").arg(number));
      break;
    }
  }
  m_.addMessage(QStringLiteral("Done."));
  file.close();
  m_.output().setProgress(0);
  // After a failed command the pending uploads are dropped, and the message tells whether firmware
  // had already been taken over.
  if (!run_.failedCommand.isEmpty()) {
    m_.addMessage({});
    m_.addMessage(QStringLiteral("ERROR: Failed at command ") + run_.failedCommand);
    m_.addMessage(firmwareActivated_ ? QStringLiteral("Firmware activated, EEPROM not activated.")
                                     : QStringLiteral("FPGA/Firmware not activated."));
    m_.clearPending();
    if (linkState().MidiOpen) m_.addMessage(QStringLiteral("Try closing MIDI and reconnect."));
  }
  m_.SetBusy(false);
  return run_;
}

bool ScriptRunner::RunScriptCommand(const QString& text) {
  // Upper-casing the whole command lets words and IF match in any case.
  const QString upper = text.toUpper();
  const ScriptCondition condition = ParseScriptCondition(upper);
  double f = 0;
  int e = 0, d = 0;
  QString valueText;
  // Kind 0 means no condition; otherwise the text from condition.position on is the value, read as
  // f, e and d.
  if (condition.kind != 0) {
    valueText = upper.mid(condition.position);
    const QString value = valueText.trimmed();
    f = ParseLeadingFloat(value);
    e = hundredths(f);
    d = ParseLeadingInt(value);
  }
  QString command = upper;
  // Spaces are removed before matching, so "UPDATE FIRMWARE" becomes "UPDATEFIRMWARE", and with a
  // condition everything from the first "IF" on is cut.
  command.remove(u' ');
  if (condition.kind != 0) command.truncate(command.indexOf(QLatin1String("IF")));

  // CONNECT always returns true: an unavailable or failed connect is only counted as a problem.
  if (command == QLatin1String("CONNECT")) {
    if (!linkState().Connected) {
      if (connectAndLoad_) {
        connectAndLoad_();
        if (!linkState().Connected) problem(QStringLiteral("CONNECT did not connect"));
      } else {
        m_.addMessage(QStringLiteral("WARNING: CONNECT not available here: connect before the script runs."));
        problem(QStringLiteral("CONNECT not available"));
      }
    }
    return true;
  }
  // ACTIVATE is tested before UPDATE, so a command containing both words activates.
  if (command.contains(QLatin1String("ACTIVATE"))) return activate();
  if (command.contains(QLatin1String("UPDATE"))) return runUpdate(command, condition.kind, f, e, d, valueText);
  return pressButton(command, condition.kind, f);
}

bool ScriptRunner::activate() {
  // With nothing pending, activation is skipped and the script goes on.
  if (!m_.anyPending()) {
    m_.addMessage(QStringLiteral("Activate skipped, firmware/EEPROM not updated."));
    return true;
  }
  const double before = m_.BoardInfo.FirmwareVersion;
  ActivationReport report;
  const bool activated = ActivateUpdate(m_, &report);
  // Once any activation took the firmware the flag stays set, for the failure message after the
  // loop.
  firmwareActivated_ = firmwareActivated_ || report.firmwareTaken();
  // A firmware taken over gets its preset initialisation even when the EEPROM was refused;
  // the refusal still stops the script below.
  if ((activated || report.firmwareTaken()) && m_.BoardInfo.FirmwareVersion > before + 0.05) {
    m_.addMessage(QStringLiteral("Preset structure has changed, presets are initialized."));
    QString reply;
    // A refused "DFI=1" is only counted; the wait before the board read follows either way.
    if (!SendCmd(QStringLiteral("DFI=1"), kPresetInitMs, reply)) problem(QStringLiteral("DFI=1 answered \"%1\"").arg(reply));
    WaitMs(m_.times.beforeBoardReadMs);
  }
  // The activation result is returned even when presets were initialised, so a refused EEPROM
  // still ends the script.
  return activated;
}

bool ScriptRunner::runUpdate(const QString& command, int kind, double f, int e, int d, const QString& valueText) {
  const UpdateKind* word = nullptr;
  // Table order decides: "UPDATEFPGA" matches FPGA, and a command holding both "FIRMW" and "EEPR"
  // takes FIRMW.
  for (const UpdateKind& candidate : kUpdateKinds)
    if (command.contains(QLatin1String(candidate.word))) {
      word = &candidate;
      break;
    }
  // The DSP's updater is a program of its own, not a file sent to the module.
  if (!word && command.contains(QLatin1String("DSP"))) return runDspUpdate(kind, e, valueText);
  if (!word) {
    // An update word the runner does not know would otherwise pass unseen.
    m_.addMessage(QStringLiteral("WARNING: Unknown update word in ") + command);
    problem(QStringLiteral("unknown update word in ") + command);
    return true;
  }

  const t_BoardInfo& board = m_.BoardInfo;
  // SCAN uses the file name the board reported in ScanFile; the other words use their fixed names.
  const QString fileName = word->file ? QString::fromLatin1(word->file) : board.ScanFile;
  // A non-empty updatesFolder_ replaces the configured updates folder; the file name is appended
  // as is.
  const QString path = (updatesFolder_.isEmpty() ? folders().UpdatesFolder : updatesFolder_) + fileName;
  const auto line = [&](const char* text) { return QString::fromLatin1(text).replace(QLatin1String("%1"), fileName); };

  if (word->newer) {
    // A condition other than < or > leaves the module as it is.
    const bool versioned = kind == 2 || kind == 3;
    // No condition runs the update; < or > runs it only when newer() holds; FPGA with d 5 against
    // FPGAversion 5 reports up to date.
    if (kind != 0 && !(versioned && word->newer({f, e, d}, board))) {
      m_.addMessage(line(word->upToDateLine));
      return true;
    }
  }
  // A missing preset file is no error, and any answer but Yes, including the cancelling default,
  // skips the upload.
  if (word->asksFirst) {
    if (!QFileInfo(path).isFile()) {
      m_.addMessage(QStringLiteral("Preset upload skipped."));
      return true;
    }
    const Answer answer = m_.questions().yesNo(
        QStringLiteral(
            "A new Preset file is available. Do you want to load it?WARNING: This will overwrite all old Preset settings!"),
        BoxIcon::Warning);
    if (answer != Answer::Yes) return true;
  }
  // A waitMinutes of 0, as for EEPR and COE, shows no notice.
  if (word->waitMinutes > 0) ShowWaitMinutes(m_, word->waitMinutes);
  if (word->upload(m_, path, useShadowDf_)) {
    m_.addMessage(line(word->okLine));
    return true;
  }
  const QString failLine = line(word->failLine);
  m_.addMessage(failLine);
  // A versioned word's failure stops the script; the others are counted and the script goes on.
  if (word->newer) return false;
  problem(failLine);
  return true;
}

bool ScriptRunner::runDspUpdate(int kind, int e, const QString& valueText) {
  // No condition always starts the updater; kind 1 never does.
  bool start = kind == 0;
  if (kind == 2 || kind == 3) {
    // Both sides are hundredths from the same helper: a value of 1.24 against DSP version 1.23
    // gives 24 > 23, so the update starts.
    if (e > hundredths(m_.BoardInfo.DSPversion)) {
      m_.addMessage(QStringLiteral("DSP Update - please open appropriate DreamDFU file."));
      m_.addMessage(QStringLiteral("DSP update to ") + valueText);
      start = true;
    } else {
      m_.addMessage(QStringLiteral("DSP was up to date."));
    }
  }
  // A failed start is counted, and the script still goes on.
  if (start && !StartDspUpdate(m_)) problem(QStringLiteral("the DSP update did not run"));
  return true;
}

bool ScriptRunner::pressButton(const QString& command, int kind, double f) {
  // Kind 1 never presses the button.
  if (kind == 1) return true;
  // With < or >, the button is pressed only when the value is more than 0.005 above the firmware
  // version: 1.24 against 1.23 presses, 1.23 against 1.23 does not.
  if ((kind == 2 || kind == 3) && !(f > m_.BoardInfo.FirmwareVersion + 0.005)) return true;
  // Every outcome but Done is counted as a problem, and the function still returns true, so a
  // button never ends the script.
  const NamedActions::Press press = actions_.press(command);
  switch (press.outcome) {
    case NamedActions::Outcome::Done: break;
    case NamedActions::Outcome::NotFound:
      m_.addMessage(QStringLiteral("WARNING: Button ") + command + QStringLiteral(" not found."));
      problem(QStringLiteral("button ") + command + QStringLiteral(" not found"));
      break;
    case NamedActions::Outcome::NotAvailable:
      m_.addMessage(QStringLiteral("WARNING: Button ") + command + QStringLiteral(" not available: ") + press.reason);
      problem(QStringLiteral("button ") + command + QStringLiteral(" not available"));
      break;
    case NamedActions::Outcome::Failed: problem(QStringLiteral("button ") + command + QStringLiteral(" did not succeed")); break;
  }
  return true;
}

}  // namespace zarvox
