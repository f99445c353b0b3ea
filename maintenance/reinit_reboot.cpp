/*
 * Runs the module's ReInit and ReBoot buttons and the wait after any module restart. ReInit sends
 * its two commands only while connected and then re-reads the board through BtnRefreshInfoClick.
 * ReBoot sends "RST=1" and relies on ResyncAfterReboot. That function closes the MIDI ports around
 * the restart, reopens them, and ends the link through Maintenance::CloseLink when the module
 * stays silent. Both hold an ExpectedModuleRestart through the wait.
 */
#include "maintenance/reinit_reboot.h"

#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/base/wait.h"
#include "link/command_layer.h"
#include "link/midi_port_management.h"
#include "maintenance/board_info.h"
#include "maintenance/maintenance.h"

namespace zarvox {
namespace {

constexpr int kReInitCommandMs = 3000;
constexpr int kResetCommandMs = 200;
constexpr int kVerifyRetries = 5;

}  // namespace

bool BtnReInitClick(Maintenance& m) {
  m.addMessage({});
  m.SetBusy(true);
  m.addMessage(QStringLiteral("ReInit Zarvox.5 to Board Defaults..."));
  if (linkState().Connected) {
    LogLine(QStringLiteral("# Reset Peripherals"));
    // Neither command waits for a reply; each is given kReInitCommandMs.
    SendCmdNoReply(QStringLiteral("RPE=0"), kReInitCommandMs);
    LogLine(QStringLiteral("# Reload Init Values"));
    SendCmdNoReply(QStringLiteral("RLD=1"), kReInitCommandMs);
  }
  // "Done." is shown and the board read even when the link was down and nothing was sent.
  m.addMessage(QStringLiteral("Done."));
  WaitMs(m.times.reInitSettleMs);
  const bool read = BtnRefreshInfoClick(m);
  m.SetBusy(false);
  return read;
}

bool BtnRebootClick(Maintenance& m) {
  const ExpectedModuleRestart restart;
  SendCmdNoReply(QStringLiteral("RST=1"), kResetCommandMs);
  bool back = ResyncAfterReboot(m, m.times.rebootMs);
  // The board is read only after the resync succeeded; a failed resync returns false without
  // reading.
  if (back) back = ReadBoardInfo(m);
  LogLine(QStringLiteral("# Done!"));
  return back;
}

bool ResyncAfterReboot(Maintenance& m, int rebootMs) {
  auto& s = linkState();
  m.SetBusy(true);
  // The estimate adds two seconds to the whole seconds: rebootMs 8000 shows "approx. 10 sec.".
  m.addMessage(QStringLiteral("Reboot, takes approx. %1 sec.").arg(rebootMs / 1000 + 2));
  LogLine(QStringLiteral("# Wait for Reboot..."));
  bool result = true;
  const ExpectedModuleRestart restart;
  if (s.MidiOpen) {
    LogLine(QStringLiteral("# Close MIDI Port(s)"));
    // The module's ports go away shortly after it accepted the restart; closing ours
    // earlier could cut off its answer.
    WaitMs(m.times.beforeClosingPortsMs);
    CloseMidiPorts();
    WaitMs(rebootMs);
    LogLine(QStringLiteral("# Re-Open MIDI Port(s)"));
    ReopenMidiPorts();
    WaitMs(m.times.portSettleMs);
    // The link is checked with five retries; on failure CloseLink runs only if one is set, then
    // false is returned.
    if (!VerifyLink(kVerifyRetries)) {
      if (m.CloseLink) m.CloseLink();
      m.addMessage(QStringLiteral("WARNING: Resync failed. MIDI ports closed."));
      m.addMessage(QStringLiteral("Restart Zarvox.5 and click \"Connect\" again."));
      result = false;
    }
  }
  // Over the serial link there is only the wait; nothing asks the module whether it is back.
  if (s.FtdiOpen) WaitMs(rebootMs);
  m.SetBusy(false);
  return result;
}

}  // namespace zarvox
