#include "maintenance/finalize.h"

#include "link/base/log.h"
#include "link/base/wait.h"
#include "link/command_layer.h"
#include "maintenance/activation.h"
#include "maintenance/board_info.h"
#include "maintenance/maintenance.h"
#include "maintenance/panel_notices.h"
#include "shell/questions.h"

namespace zarvox {
namespace {

constexpr int kWriteEnableMs = 100;
constexpr int kOwnerMs = 200;
constexpr int kFinalizeMs = 2000;
constexpr int kInitPresetsMs = 10000;

bool send(const QString& command, int timeoutMs) {
  QString reply;
  const bool ok = SendCmd(command, timeoutMs, reply);
  if (!ok) LogLine(QStringLiteral("### ERROR: ") + command + QStringLiteral(" -> ") + reply);
  return ok;
}

}  // namespace

QString cleanOwnerName(const QString& name) {
  QString clean;
  for (const QChar c : name) {
    // A backslash could escape the closing quote in the module's reading of the value.
    if (c == u'"' || c == u'\\' || c.category() == QChar::Other_Control) continue;
    clean += c;
  }
  return clean.trimmed();
}

QString FinalizeCaption(const Maintenance& m) { return m.anyPending() ? QStringLiteral("Activate") : QStringLiteral("Finalize"); }

bool SendFinalize(Maintenance& m) {
  m.SetBusy(true);
  m.fields.currentUserName = m.newUserName;
  m.output().showBoardFields(m.fields);
  m.addMessage({});
  m.addMessage(QStringLiteral("Finalizing..."));
  bool ok = send(QStringLiteral("WEN=1"), kWriteEnableMs);
  ok = send(QStringLiteral("USR=\"") + cleanOwnerName(m.newUserName) + u'"', kOwnerMs) && ok;
  ok = send(QStringLiteral("WEN=0"), kWriteEnableMs) && ok;
  WaitMs(m.times.finalizeWriteMs);
  ok = send(QStringLiteral("FIN=1"), kFinalizeMs) && ok;
  WaitMs(m.times.finalizeSettleMs);
  m.SetBusy(false);
  return ok;
}

bool BtnFinalizeClick(Maintenance& m) {
  // Busy from the first question to the last line: the steps below each end their own
  // busy state, and the panel must not take a second operation in between.
  const Maintenance::BusyHold busy(m);
  Questions& ask = m.questions();
  // A failed activation has written its error; finalize goes on as the person asked, and
  // the failure still decides the result.
  bool activated = true;
  if (m.anyPending()) {
    if (ask.okCancel(QStringLiteral("Firmware/EEPROM not activated. Click OK to ReBoot Zarvox.5 and activate firmware."),
                     BoxIcon::Warning) != Answer::Ok)
      return false;
    activated = ActivateUpdate(m);
  }
  const Answer presets = ask.yesNoCancel(
      QStringLiteral("Do you want to initialize Preset Memory as well? WARNING: This will overwrite all Preset settings!"),
      BoxIcon::Warning);
  if (presets != Answer::Yes && presets != Answer::No) {
    m.addMessage(QStringLiteral("Finalize cancelled."));
    return false;
  }
  m.SetBusy(true);
  bool ok = SendFinalize(m) && activated;
  if (presets == Answer::Yes) {
    m.SetBusy(true);
    m.addMessage(QStringLiteral("Init Presets..."));
    ShowWaitSeconds(m, 10);
    QString reply;
    if (SendCmd(QStringLiteral("DFI=1"), kInitPresetsMs, reply)) {
      m.addMessage(QStringLiteral("Presets initialized."));
    } else {
      m.addMessage(QStringLiteral("ERROR: Zarvox responded ") + reply);
      ok = false;
    }
  }
  WaitMs(m.times.beforeBoardReadMs);
  if (!ReadBoardInfo(m)) ok = false;
  m.addMessage(ok ? QStringLiteral("Done.") : QStringLiteral("ERROR: Finalize failed!"));
  m.SetBusy(false);
  return ok;
}

}  // namespace zarvox
