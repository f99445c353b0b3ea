/*
 * Runs the external DSP updater and brings the module and its MIDI ports back afterwards.
 * StartDspUpdate finds the updater, asking for it once, and writes instructions. With no module
 * connected it just runs the updater. Otherwise it sends the DFU commands, closes the MIDI ports,
 * runs the updater, reopens the ports, checks the link and re-initialises through BtnReInitClick.
 * BtnCancelDFUClick sends the command that returns the DSP to MIDI USB mode.
 */
#include "maintenance/dsp_update.h"

#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/command_layer.h"
#include "link/midi_port_management.h"
#include "maintenance/external_program.h"
#include "maintenance/maintenance.h"
#include "maintenance/reinit_reboot.h"
#include "shell/folders.h"
#include "shell/questions.h"

#include <QFileInfo>
#include <QThread>

namespace zarvox {
namespace {

constexpr int kDfuCommandMs = 200;
constexpr int kCancelMs = 500;
constexpr double kFirstFirmwareWithoutUpd5 = 5.5;

bool updaterExists() { return QFileInfo(folders().DreamDfuPath).isFile(); }

// Asked for under the name the platform gives it, so that the dialog's filter shows it.
void locateUpdater(Maintenance& m) {
  const QString name = dreamDfuFileName();
  FileQuestion q;
  q.title = QStringLiteral("Please locate %1 Updater Application:").arg(name);
  q.folder = QFileInfo(folders().DreamDfuPath).absolutePath();
#ifdef Q_OS_WIN
  q.filter = QStringLiteral("EXE (*.EXE *.exe);;All files (*)");
#else
  q.filter = QStringLiteral("%1 (%1);;All files (*)").arg(name);
#endif
  q.proposedName = name;
  const QString chosen = m.questions().openFile(q);
  // A cancelled dialog keeps the old path; the caller's second check then reports it missing.
  if (!chosen.isEmpty()) folders().DreamDfuPath = chosen;
}

}  // namespace

bool StartDspUpdate(Maintenance& m) {
  auto& s = linkState();
  m.addMessage({});
  if (!updaterExists()) locateUpdater(m);
  if (!updaterExists()) {
    m.addMessage(QStringLiteral("ERROR: ") + folders().DreamDfuPath + QStringLiteral(" not found!"));
    return false;
  }
  for (const char* line : {"", "Invoke USB DFU mode on Zarvox.5", "to update DSP Firmware or Soundbank", "",
                           "Please close DreamDFU Application", "after DSP/DFU update is done.", ""})
    m.addMessage(QString::fromLatin1(line));
  if (s.FtdiOpen) {
    m.addMessage(QStringLiteral("Connect Zarvox.5 to USB port!"));
    m.addMessage({});
  }
  // With no module connected, no DFU command is sent and no re-init follows; the updater runs
  // while panel events keep running.
  if (!s.Connected) return RunExternalAndWait(m, folders().DreamDfuPath, false);
  // The module leaves its MIDI mode on "UPD9=1"; an updater that cannot run would leave it there.
  if (!QFileInfo(folders().DreamDfuPath).isExecutable()) {
    LogLine(QStringLiteral("### ERROR: %1 is not executable; the DSP was not put into update mode").arg(folders().DreamDfuPath));
    m.addMessage(QStringLiteral("ERROR starting ") + QFileInfo(folders().DreamDfuPath).fileName() + u'!');
    return false;
  }

  // Read before the ports are closed; it decides whether the wait blocks events and whether the
  // ports are reopened and the link checked.
  const bool wasMidi = s.MidiOpen;
  bool ok = true;
  {
    // Its lifetime spans the DFU commands, the updater run and the reopening, and ends before the
    // link check below.
    const ExpectedModuleRestart dspLeavesMidi;
    VerifyLink(3);
    if (m.BoardInfo.FirmwareVersion < kFirstFirmwareWithoutUpd5) SendCmdNoReply(QStringLiteral("UPD5=1"), kDfuCommandMs);
    SendCmdNoReply(QStringLiteral("UPD9=1"), kDfuCommandMs);
    // The DSP has left its MIDI USB mode: its ports are gone.
    if (s.MidiOpen) CloseMidiPorts();
    ok = RunExternalAndWait(m, folders().DreamDfuPath, wasMidi);
    if (wasMidi) {
      m.addMessage(QStringLiteral("Re-Open MIDI Port(s)..."));
      QThread::msleep(static_cast<unsigned long>(m.times.dspReopenMs));
      ReopenMidiPorts();
    }
  }
  // The link is checked only after a MIDI session. On failure the ports close, the loss is
  // announced, and a reconnect is tried only when a device chooser exists.
  if (wasMidi && !VerifyLink(5)) {
    CloseMidiPorts();
    m.addMessage(QStringLiteral("ERROR: MIDI Communication failed."));
    m.addMessage(QStringLiteral("Please Re-Connect MIDI!"));
    LogLine(QStringLiteral("### ERROR: MIDI Communication failed."));
    NotifyLinkLost(QStringLiteral("### ERROR: MIDI Communication failed."));
    s.Connected = m.deviceChooser && ConnectDevice(*m.deviceChooser);
    if (s.Connected) NotifyLinkRestored();
    ok = false;
  }
  // Re-init runs even after a failure; its own failure also makes the result false.
  if (!BtnReInitClick(m)) ok = false;
  return ok;
}

bool BtnCancelDFUClick(Maintenance& m) {
  m.addMessage({});
  m.addMessage(QStringLiteral("WARNING: DFU Update cancelled."));
  m.addMessage(QStringLiteral("DSP is reset to MIDI USB mode."));
  QString reply;
  // The cancel messages are written before the command is sent; on failure the module's reply is
  // shown.
  if (SendCmd(QStringLiteral("UPD9=0"), kCancelMs, reply)) return true;
  m.addMessage(QStringLiteral("ERROR: Zarvox responded ") + reply);
  return false;
}

}  // namespace zarvox
