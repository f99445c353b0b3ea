#include "maintenance/script_runner.h"

#include "link/base/codepage.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/base/wait.h"
#include "link/command_layer.h"
#include "link/reply_parse.h"
#include "maintenance/activation.h"
#include "maintenance/dsp_update.h"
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

int hundredths(double x) { return int(std::lround((x - std::trunc(x)) * 100)); }

// A module line with a control character would be cut into several commands on the way.
bool holdsControlCharacter(const QString& line) {
  for (QChar c : line)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  return false;
}

}  // namespace

ScriptRunResult ScriptRunner::RunScriptFile(const QString& path) {
  run_ = {};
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
  run_.started = true;
  m_.SetBusy(true);
  const int count = CountTextLines(path);
  m_.addMessage({});
  m_.addMessage(QStringLiteral("Running script \"%1\" (%2 lines)").arg(name).arg(count));
  m_.output().setProgressMaximum(count);

  int number = 0;
  while (!file.atEnd()) {
    QByteArray bytes = file.readLine();
    if (bytes.endsWith('\n')) bytes.chop(1);
    if (bytes.endsWith('\r')) bytes.chop(1);
    const QString line = fromCp1252(bytes);
    m_.output().setProgress(++number);
    if (line.size() >= 2) {
      LogLine(line);
      if (line.startsWith(u'.')) {
        const QString command = line.mid(1);
        m_.addMessage(QStringLiteral("INI Script Cmd: ") + command);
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
          const int timeout = ParseLeadingInt(line) >= kLongCommandFrom ? kLongReplyMs : kShortReplyMs;
          // The reply does not stop the script; a refusal still counts against the run.
          if (!SendCmd(line, timeout, reply)) problem(QStringLiteral("line %1 \"%2\" answered \"%3\"").arg(number).arg(line, reply));
        }
      }
    }
    QCoreApplication::processEvents();
  }
  m_.addMessage(QStringLiteral("Done."));
  file.close();
  m_.output().setProgress(0);
  if (!run_.failedCommand.isEmpty()) {
    m_.addMessage({});
    m_.addMessage(QStringLiteral("ERROR: Failed at command ") + run_.failedCommand);
    m_.addMessage(QStringLiteral("FPGA/Firmware not activated."));
    m_.clearPending();
    if (linkState().MidiOpen) m_.addMessage(QStringLiteral("Try closing MIDI and reconnect."));
  }
  m_.SetBusy(false);
  return run_;
}

bool ScriptRunner::RunScriptCommand(const QString& text) {
  const QString upper = text.toUpper();
  const ScriptCondition condition = ParseScriptCondition(upper);
  double f = 0;
  int e = 0, d = 0;
  QString valueText;
  if (condition.kind != 0) {
    valueText = upper.mid(condition.position);
    const QString value = valueText.trimmed();
    f = ParseLeadingFloat(value);
    e = hundredths(f);
    d = ParseLeadingInt(value);
  }
  QString command = upper;
  command.remove(u' ');
  if (condition.kind != 0) command.truncate(command.indexOf(QLatin1String("IF")));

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
  if (command.contains(QLatin1String("ACTIVATE"))) return activate();
  if (command.contains(QLatin1String("UPDATE"))) return runUpdate(command, condition.kind, f, e, d, valueText);
  return pressButton(command, condition.kind, f);
}

bool ScriptRunner::activate() {
  if (!m_.anyPending()) {
    m_.addMessage(QStringLiteral("Activate skipped, firmware/EEPROM not updated."));
    return true;
  }
  const double before = m_.BoardInfo.FirmwareVersion;
  if (!ActivateUpdate(m_)) return false;
  if (m_.BoardInfo.FirmwareVersion > before + 0.05) {
    m_.addMessage(QStringLiteral("Preset structure has changed, presets are initialized."));
    QString reply;
    if (!SendCmd(QStringLiteral("DFI=1"), kPresetInitMs, reply)) problem(QStringLiteral("DFI=1 answered \"%1\"").arg(reply));
    WaitMs(m_.times.beforeBoardReadMs);
  }
  return true;
}

bool ScriptRunner::runUpdate(const QString& command, int kind, double f, int e, int d, const QString& valueText) {
  const QString folder = updatesFolder_.isEmpty() ? folders().UpdatesFolder : updatesFolder_;
  const t_BoardInfo& board = m_.BoardInfo;
  const bool versioned = kind == 2 || kind == 3;
  // One versioned word: the upload when there is no condition or the given version is newer.
  const auto versionedUpdate = [&](bool newer, int waitMinutes, const std::function<bool()>& upload, const QString& okLine,
                                   const QString& failLine, const QString& upToDateLine) {
    if (kind == 0 || (versioned && newer)) {
      if (waitMinutes > 0) ShowWaitMinutes(m_, waitMinutes);
      if (upload()) {
        m_.addMessage(okLine);
        return true;
      }
      m_.addMessage(failLine);
      return false;
    }
    m_.addMessage(upToDateLine);
    return true;
  };
  // One word that never stops the script.
  const auto plainUpdate = [&](int waitMinutes, const std::function<bool()>& upload, const QString& okLine,
                               const QString& failLine) {
    if (waitMinutes > 0) ShowWaitMinutes(m_, waitMinutes);
    if (upload()) {
      m_.addMessage(okLine);
    } else {
      m_.addMessage(failLine);
      problem(failLine);
    }
    return true;
  };

  if (command.contains(QLatin1String("FIRMW")))
    return versionedUpdate(f > board.FirmwareVersion, 2, [&] { return UpdateFirmware(m_, folder + QStringLiteral("firmware.bin")); },
                           QStringLiteral("Firmware upload OK."), QStringLiteral("WARNING: Firmware file not found or I/O error."),
                           QStringLiteral("Firmware was up to date."));
  if (command.contains(QLatin1String("EEPR")))
    return versionedUpdate(f > board.FirmwareVersion + 0.005, 0, [&] { return UpdateEeprom(m_, folder + QStringLiteral("eeprom.bin")); },
                           QStringLiteral("EEPROM upload OK."), QStringLiteral("WARNING: EEPROM file not found or I/O error."),
                           QStringLiteral("EEPROM was up to date."));
  if (command.contains(QLatin1String("FPGA")))
    return versionedUpdate(d != board.FPGAversion, 12,
                           [&] { return UpdateFpga(m_, folder + QStringLiteral("zarvox_main.bin"), useShadowDf_); },
                           QStringLiteral("FPGA upload OK."), QStringLiteral("WARNING: FPGA file not found or I/O error."),
                           QStringLiteral("FPGA was up to date."));
  if (command.contains(QLatin1String("WAVE")))
    return plainUpdate(3, [&] { return UpdateWavesets(m_, folder + QStringLiteral("waveset0.bin")); },
                       QStringLiteral("Waveset upload OK."), QStringLiteral("WARNING: Waveset file(s) not found or I/O error."));
  if (command.contains(QLatin1String("COE")))
    return plainUpdate(0, [&] { return UpdateFirCoefficients(m_, folder + QStringLiteral("fir_coe.dat")); },
                       QStringLiteral("FIR coefficients upload done."),
                       QStringLiteral("WARNING: FIR coefficients file not found or I/O error."));
  if (command.contains(QLatin1String("TAPER")))
    return plainUpdate(2, [&] { return UpdateTaperings(m_, folder + QStringLiteral("taper1.dat")); },
                       QStringLiteral("Taperings upload OK."), QStringLiteral("WARNING: Tapering file(s) not found or I/O error."));
  if (command.contains(QLatin1String("SCAN"))) {
    const QString scanFile = board.ScanFile;
    return versionedUpdate(e > board.ScanVersion, 0, [&] { return UpdateScanDriver(m_, folder + scanFile, useShadowDf_); },
                           QStringLiteral("Scan driver \"%1\" upload OK.").arg(scanFile),
                           QStringLiteral("WARNING: Scan driver \"%1\" not found or I/O error.").arg(scanFile),
                           QStringLiteral("Scan driver was up to date."));
  }
  if (command.contains(QLatin1String("PRESET"))) {
    const QString path = folder + QStringLiteral("preset.dat");
    if (!QFileInfo(path).isFile()) {
      m_.addMessage(QStringLiteral("Preset upload skipped."));
      return true;
    }
    const Answer answer = m_.questions().yesNo(
        QStringLiteral("A new Preset file is available. Do you want to load it?WARNING: This will overwrite all old Preset settings!"),
        BoxIcon::Warning);
    if (answer != Answer::Yes) return true;
    return plainUpdate(5, [&] { return UpdatePresetBlock(m_, path); }, QStringLiteral("Preset file upload OK."),
                       QStringLiteral("WARNING: Preset file not found or I/O error."));
  }
  if (command.contains(QLatin1String("DSP"))) {
    const int boardHundredths = hundredths(board.DSPversion);
    bool start = kind == 0;
    if (versioned) {
      if (e > boardHundredths) {
        m_.addMessage(QStringLiteral("DSP Update - please open appropriate DreamDFU file."));
        m_.addMessage(QStringLiteral("DSP update to ") + valueText);
        start = true;
      } else {
        m_.addMessage(QStringLiteral("DSP was up to date."));
      }
    }
    if (start && !StartDspUpdate(m_)) problem(QStringLiteral("the DSP update did not run"));
    return true;
  }
  // An update word the runner does not know would otherwise pass unseen.
  m_.addMessage(QStringLiteral("WARNING: Unknown update word in ") + command);
  problem(QStringLiteral("unknown update word in ") + command);
  return true;
}

bool ScriptRunner::pressButton(const QString& command, int kind, double f) {
  if (kind == 1) return true;
  if ((kind == 2 || kind == 3) && !(f > m_.BoardInfo.FirmwareVersion + 0.005)) return true;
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
    case NamedActions::Outcome::Failed:
      problem(QStringLiteral("button ") + command + QStringLiteral(" did not succeed"));
      break;
  }
  return true;
}

}  // namespace zarvox
