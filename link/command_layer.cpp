#include "link/command_layer.h"

#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/base/wait.h"
#include "link/midi/midi_port_checks.h"
#include "link/midi/midi_ports.h"
#include "link/midi_port_management.h"
#include "link/reply_parse.h"
#include "link/serial/serial_frames.h"
#include "link/serial/serial_line.h"
#include "link/sysex/sysex_messages.h"

#include <algorithm>

namespace zarvox {

bool SendCmd(const QString& command, int timeoutMs, QString& reply) {
  if (command.startsWith(u'/')) return true;  // a comment line
  auto& s = linkState();
  s.LastSerialReply.clear();
  s.setSysExReplyText({});
  bool result = true;
  if (s.MidiOpen) {
    if (SysExCmdString(command)) {
      if (!WaitSysExReply(timeoutMs, true)) NoteSysExReplyOwed(timeoutMs);
      reply = QString::fromLatin1(s.sysExReplyText());
      // Over MIDI the module also refuses through the error bits of its status reply.
      if (reply.contains(QLatin1String("ERR")) || LastSysExStatusFailed()) result = false;
    } else {
      reply.clear();
      result = false;
    }
  }
  if (s.FtdiOpen) {
    SendLineAwaitPrompt(command, timeoutMs);
    reply = s.LastSerialReply;
    if (reply.contains(QLatin1String("ERR"))) result = false;
  }
  return result;
}

void SendCmdNoReply(const QString& command, int timeoutMs) {
  QString reply;
  SendCmd(command, timeoutMs, reply);
}

void SendCmdDefault(const QString& command) { SendCmdNoReply(command, 200); }

bool QueryParam(int param, int timeoutMs, QString& reply) {
  auto& s = linkState();
  reply.clear();
  bool result = false;
  if (s.FtdiOpen) {
    result = SendLineAwaitPrompt(QString::number(param) + u'?', timeoutMs);
    reply = s.LastSerialReply;
  }
  if (s.MidiOpen) {
    SysExRequestParamText(param);
    result = WaitSysExReply(timeoutMs, false);
    if (!result) NoteSysExReplyOwed(timeoutMs);
    reply = QString::fromLatin1(s.sysExReplyText());
  }
  return result;
}

bool SetParam(int param, int value, int timeoutMs, QString& reply) {
  auto& s = linkState();
  reply.clear();
  const QString command = QString::number(param) + u'=' + QString::number(value);
  bool result = false;
  if (s.FtdiOpen) {
    result = SendLineAwaitPrompt(command, timeoutMs);
    reply = s.LastSerialReply;
  }
  if (s.MidiOpen) {
    SysExSetValue(param, value);
    result = WaitSysExReply(timeoutMs, false);
    if (!result) NoteSysExReplyOwed(timeoutMs);
    reply = QString::fromLatin1(s.sysExReplyText());
  }
  // A reply that starts with "ERR" or mentions the SD card is not counted as an error.
  const qsizetype err = reply.indexOf(QLatin1String("ERR"));
  if (err >= 1 && !reply.contains(QLatin1String("SD"))) {
    LogLine(QStringLiteral("# ERROR on Cmd: ") + command + QStringLiteral(" -> ") + reply);
    return false;
  }
  return result;
}

namespace {

constexpr int kMidiReadRequests = 4;
// Value requests in a row that brought nothing, over all reads: a module that has gone
// quiet is not asked four times for every run. User-interface thread only.
constexpr int kQuietRequests = 3;
int emptyRequestsInARow = 0;

void noteRequestResult(bool broughtValues) { emptyRequestsInARow = broughtValues ? 0 : emptyRequestsInARow + 1; }
// Status bits that report a failure: CmdErr, FlashErr, ConfErr, UpdateErr.
constexpr int kStatusErrorBits = 0x39;

// Waits until the watch is complete, the link is gone or `timeoutMs` passed. A long run
// comes as several messages, each ending one reply wait.
void awaitValues(const ParamReadWatch& watch, int timeoutMs, bool warn) {
  auto& s = linkState();
  const Deadline deadline(SysExReplyMs(timeoutMs));
  WaitSysExReply(timeoutMs, false);
  while (!watch.complete() && !deadline.passed() && s.MidiOpen) {
    s.SysExReplyArrived.store(false, std::memory_order_release);
    WaitSysExReply(deadline.remaining(), false);
  }
  if (warn && watch.arrived() == 0) LogLine(QStringLiteral("### WARNING: SysEx Response Timeout!"));
}

// Parameter numbers and counts are 14 bits on the wire; 16384 would go out as 0, which the
// module reads as 256.
constexpr int kLastParam = 16383;

int readTimeoutMs(int count) { return int(std::min<int64_t>(int64_t{count} * 25 + 150, 24 * 3600 * 1000)); }

}  // namespace

bool SysExStatusFailed(int status) { return status >= 0 && (status & kStatusErrorBits) != 0; }

bool LastSysExStatusFailed() { return SysExStatusFailed(linkState().SysExStatus.load(std::memory_order_relaxed)); }

int ReadParamBlock(int first, int count) {
  auto& s = linkState();
  if (count <= 0) return 0;
  if (first < 0 || first > kLastParam) {
    LogLine(QStringLiteral("### ERROR: read of %1 values from #%2: parameter numbers are 0..%3, nothing asked")
                .arg(count)
                .arg(first)
                .arg(kLastParam));
    return 0;
  }
  // Computed after the check on `first`, so it cannot overflow; what lies past #16383 never arrives.
  const int available = std::min(kLastParam + 1 - first, kLastParam);
  if (count > available) {
    LogLine(QStringLiteral("### WARNING: read of %1 values from #%2 reaches past #%3, asking for %4")
                .arg(count)
                .arg(first)
                .arg(kLastParam)
                .arg(available));
    count = available;
  }
  ParamReadWatch watch(first, count);
  // A frame that failed every attempt has handed on values of a wrong checksum (a lost
  // byte shifts them to other numbers): none of that read counts as arrived.
  const bool serialFailed = s.FtdiOpen && !ReadValueFrame(first, count);
  if (s.MidiOpen) {
    SysExRequestGroup(first, count);
    awaitValues(watch, readTimeoutMs(count), true);
    noteRequestResult(watch.arrived() > 0);
    // A busy MIDI server may drop a message: ask again for what is still missing, unless
    // the module has answered nothing for several requests in a row.
    for (int request = 1; request < kMidiReadRequests && !watch.complete() && s.MidiOpen && emptyRequestsInARow < kQuietRequests;
         ++request) {
      const int from = watch.firstMissing();
      const int n = watch.lastMissing() - from + 1;
      const int before = watch.arrived();
      LogLine(
          QStringLiteral("# WARNING: %1 of %2 values from #%3 missing, asking again").arg(count - before).arg(count).arg(first));
      SysExRequestGroup(from, n);
      awaitValues(watch, readTimeoutMs(n), false);
      noteRequestResult(watch.arrived() > before);
    }
  }
  return serialFailed ? 0 : watch.arrived();
}

bool ReadFlashBlock(int block) {
  auto& s = linkState();
  bool result = false;
  if (s.FtdiOpen) result = ReceiveDataFlashBlock(QStringLiteral("8702=") + QString::number(block), 512);
  if (s.MidiOpen) {
    SysExRequestBlock(block, 512);
    // A status with an error bit is the module refusing: the buffer holds no block then.
    result = WaitSysExReply(2000, true) && !LastSysExStatusFailed();
  }
  return result;
}

bool ReadEepromImage() {
  auto& s = linkState();
  bool result = false;
  if (s.FtdiOpen) result = ReceiveDataFlashBlock(QStringLiteral("8701=0"), 4096);
  if (s.MidiOpen) {
    SysExRequestEeprom(4096);
    result = WaitSysExReply(5000, true) && !LastSysExStatusFailed();
  }
  return result;
}

bool VerifyLink(int retries) {
  auto& s = linkState();
  bool result = false;
  QString reply;
  if (s.FtdiOpen) {
    for (int attempt = 0; attempt <= retries; ++attempt) {
      const bool ok = SyncPrompt();
      if (ok) {
        SendCmd(QStringLiteral("254?"), 200, reply);
        if (reply.contains(QLatin1String("Zarvox"))) return true;
      }
      if (attempt >= 1) LogLine(QStringLiteral("# Communication verify, retry #") + QString::number(attempt));
      // A module that answers the prompt but never names itself is still accepted.
      result = ok;
    }
  }
  if (s.MidiOpen) {
    for (int attempt = 0; attempt <= retries; ++attempt) {
      WaitSysExReply(100, false);
      SendCmd(QStringLiteral("254?"), 200, reply);
      const bool found = reply.contains(QLatin1String("Zarvox"));
      WaitMs(100);
      SendCmd(QStringLiteral("1511?"), 200, reply);
      result = found;
      if (found) {
        if (ParseLeadingInt(reply) != 165) LogLine(QStringLiteral("# WARNING: EEPROM magic flag invalid."));
        return result;
      }
      WaitMs(retries * 50 + 200);
      if (attempt >= 1) LogLine(QStringLiteral("# Communication verify, retry #") + QString::number(attempt));
    }
  }
  return result;
}

bool ConnectDevice(DeviceChooser& chooser) {
  auto& s = linkState();
  RefreshFtdiDevices();
  QList<QStringList> rows;
  for (int i = 0; i < int(s.FtdiDevices.size()); ++i)
    rows.append({QStringLiteral("Device ") + QString::number(i), QString::fromLocal8Bit(s.FtdiDevices[i].serialNumber),
                 QString::fromLocal8Bit(s.FtdiDevices[i].description)});
  int selectedRow = rows.isEmpty() ? -1 : 0;

  s.MidiInSelected = s.MidiOutSelected = s.Connected = s.MidiOpen = false;
  if (chooser.offersMidi()) {
    MidiInputPorts().Rescan();
    MidiOutputPorts().Rescan();
    ListMidiPorts();
    if (AutoSelectPorts() && !rows.isEmpty()) selectedRow = -1;
  }

  const DeviceChoice choice = chooser.chooseDevice(rows, selectedRow);
  if (choice.ok) {
    if (choice.useFtdi) {
      if (s.FtdiDevices.empty()) {
        LogLine(QStringLiteral("### ERROR: No FTDI device found!"));
      } else {
        s.FtdiDeviceIndex = choice.ftdiRow;
        if (OpenFtdiDevice(choice.ftdiRow)) {
          SetLineSpeed(57600);
          if (SyncPrompt()) {
            s.FtdiOpen = true;
          } else {
            CloseFtdiDevice();
            LogLine(QStringLiteral("### ERROR: Sync failed"));
            LogLine(QStringLiteral("### ERROR: No response from Zarvox.5!"));
          }
        }
      }
    } else {
      ReportMidiServiceProblem();
      s.MidiInSelected = midiInputChecks().anyChecked();
      s.MidiOutSelected = midiOutputChecks().anyChecked();
      if (s.MidiInSelected && s.MidiOutSelected) {
        OpenSelectedMidiPorts();
        LogLine(QStringLiteral("# MIDI connection opened"));
      } else {
        CloseMidiPorts();
        ClearMidiSelection();
        LogLine(QStringLiteral("### ERROR: MIDI port selection invalid!"));
      }
    }
  }

  if (VerifyLink(3)) return s.FtdiOpen || s.MidiOpen;
  if (s.FtdiOpen) CloseFtdiDevice();
  s.FtdiOpen = false;
  if (s.MidiOpen) CloseMidiPorts();
  s.MidiOpen = false;
  LogLine(QString());
  LogLine(QStringLiteral("# Connection closed due to errors."));
  return false;
}

}  // namespace zarvox
