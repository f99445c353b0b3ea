#include "maintenance/activation.h"
#include "shell/long_operation.h"

#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/command_layer.h"
#include "link/sysex/sysex_messages.h"
#include "maintenance/board_info.h"
#include "maintenance/maintenance.h"
#include "maintenance/reinit_reboot.h"
#include "link/midi_port_management.h"

namespace zarvox {
namespace {

constexpr int kEepromActivationMs = 1000;
constexpr int kFirmwareActivationMs = 2000;
// Over MIDI the module may restart before it answers, so its answer is only listened for.
constexpr int kMidiActivationAnswerMs = 1000;

// "ERR" in the module's answer: the image's sum did not match and nothing was taken over.
bool refused(Maintenance& m, const QString& reply) {
  if (!reply.contains(QLatin1String("ERR"))) return false;
  m.addMessage(QStringLiteral("ERROR: Zarvox responded ") + reply);
  return true;
}

// Sends the firmware activation; true when the module did not refuse it.
bool sendFirmwareActivation(Maintenance& m, const QString& command) {
  auto& s = linkState();
  if (s.MidiOpen) {
    // A text left from an earlier reply must not stand for this one's answer.
    s.setSysExReplyText({});
    SysExCmdString(command);
    // The module answers a command with a status; its error bits are the refusal.
    const int status = WaitSysExStatus(kMidiActivationAnswerMs, false);
    QString reply = QString::fromLatin1(s.sysExReplyText());
    if (!reply.contains(QLatin1String("ERR")) && LastSysExStatusFailed()) reply = QStringLiteral("ERR (status %1)").arg(status);
    return !refused(m, reply);
  }
  QString reply;
  SendCmd(command, kFirmwareActivationMs, reply);
  return !refused(m, reply);
}

}  // namespace

bool ActivateUpdate(Maintenance& m, ActivationReport* report) {
  ActivationReport r;
  // Asked about before a close, but never cut: a module half-way through its reboot is not usable.
  const LongOperation operation("An activation");
  m.FpgaPending = false;
  if (m.EepromPending) {
    m.SetBusy(true);
    m.addMessage(QStringLiteral("Activate new EEPROM content"));
    QString reply;
    SendCmd(QStringLiteral("8501=") + QString::number(m.EepromChecksum), kEepromActivationMs, reply);
    if (refused(m, reply)) {
      r.eepromRefused = true;
      m.addMessage(QStringLiteral("EEPROM not activated."));
    }
    m.EepromPending = false;
  }
  if (m.FirmwarePending) {
    m.addMessage(QStringLiteral("Activate new Firmware and Reboot"));
    m.SetBusy(true);
    LogLine(QStringLiteral("# Zarvox.5 copies FW to controller"));
    const ExpectedModuleRestart restart;
    r.firmwareSent = true;
    // A refused activation restarts nothing, but the wait is kept: the module may restart all the same.
    if (!sendFirmwareActivation(m, QStringLiteral("8500=") + QString::number(m.FirmwareChecksum))) r.firmwareRefused = true;
    r.cameBack = ResyncAfterReboot(m, m.times.firmwareRestartMs);
    m.FirmwarePending = false;
  }
  bool result = !r.eepromRefused && !r.firmwareRefused && r.cameBack;
  m.addMessage(result ? QStringLiteral("Done.") : QStringLiteral("ERROR: Activation failed!"));
  if (!result && r.firmwareTaken()) m.addMessage(QStringLiteral("Firmware activated."));
  if (linkState().Connected && !ReadBoardInfo(m) && r.firmwareSent && r.cameBack) {
    // After a restart, a module that fails its identity check is one that did not come
    // back; the field must not end on the "Done." above.
    m.addMessage(QStringLiteral("ERROR: Activation failed! Zarvox.5 did not answer after the reboot."));
    r.cameBack = false;
    result = false;
  }
  m.SetBusy(false);
  if (report) *report = r;
  return result;
}

void ShowActivateHints(Maintenance& m) {
  m.addMessage({});
  m.addMessage(QStringLiteral("Click \"Activate\" to activate updates."));
  m.addMessage({});
  m.addMessage(QStringLiteral("To adjust parameters, click"));
  m.addMessage(QStringLiteral("<Execute INI> and open file"));
  m.addMessage(QStringLiteral("\"config_xxx.ini\" matching your devive."));
  m.addMessage(QStringLiteral("After configuration, click \"Finalize\"."));
}

}  // namespace zarvox
