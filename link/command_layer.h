#pragma once

#include <QString>
#include <QStringList>

namespace zarvox {

// What the user answered in the device selection: OK or Cancel, the serial cable or
// MIDI, and which cable row. The MIDI choice is the check marks of the port lists.
struct DeviceChoice {
  bool ok = false;
  bool useFtdi = false;
  int ftdiRow = -1;  // -1: no row selected
};

// Asks the user which way to connect: the dialog in the program, flags in the CLI, a
// script in tests. `ftdiRows` are the captions "Device 0", "Device 1" ... with serial
// number and description; `selectedRow` the row selected before the question.
class DeviceChooser {
public:
  virtual ~DeviceChooser() = default;
  virtual DeviceChoice chooseDevice(const QList<QStringList>& ftdiRows, int selectedRow) = 0;
  // False when the answer is already the serial cable: the connect then leaves the MIDI
  // service alone, so its absence is neither looked for nor logged.
  virtual bool offersMidi() const { return true; }
};

bool SendCmd(const QString& command, int timeoutMs, QString& reply);
void SendCmdNoReply(const QString& command, int timeoutMs);
void SendCmdDefault(const QString& command);
bool QueryParam(int param, int timeoutMs, QString& reply);
bool SetParam(int param, int value, int timeoutMs, QString& reply);
// Asks for `count` values from `first`; they arrive through the value hook. Returns how
// many of them arrived before the time-out, after up to 3 requests for the missing ones
// over MIDI (the serial frame protocol retries on its own).
int ReadParamBlock(int first, int count);
// True when the module's status reply to the last MIDI request carried an error bit.
bool LastSysExStatusFailed();
// True when a status byte (-1: none) carries an error bit: CmdErr, FlashErr, ConfErr, UpdateErr.
bool SysExStatusFailed(int status);
bool ReadFlashBlock(int block);
bool ReadEepromImage();
bool VerifyLink(int retries);
bool ConnectDevice(DeviceChooser& chooser);

}  // namespace zarvox
