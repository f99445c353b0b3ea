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

// The calls below speak over whichever link is open; with both open both are asked and the
// later answer counts (serial for SendCmd, MIDI for QueryParam and SetParam). A serial reply is the last non-empty line before
// the prompt ">"; empty lines and bytes below 32 are skipped. A MIDI reply is the text of the next recognised reply message. The
// waits let user-interface events run.

// Sends a text command and waits up to `timeoutMs` for the prompt (serial) or the next
// reply (MIDI). A line starting with "/" is a comment: nothing is sent, `reply` stays as it
// was, true. False only when the reply holds "ERR", over MIDI also when the status carries
// an error bit or the command cannot be sent. A time-out is no failure: `reply` is then
// what came (often empty), so callers that need an answer check `reply`.
bool SendCmd(const QString& command, int timeoutMs, QString& reply);
// SendCmd, its reply and result dropped.
void SendCmdNoReply(const QString& command, int timeoutMs);
// SendCmdNoReply with the default wait of 200 ms.
void SendCmdDefault(const QString& command);
// "N?": `reply` is the value's text (emptied first). True when the prompt or a reply came
// in time; the text is not checked (an "ERR" answer is still true).
bool QueryParam(int param, int timeoutMs, QString& reply);
// "N=V": true when the prompt or a reply came in time and the reply holds no "ERR" after its
// first character; a reply starting with "ERR", or one that mentions "SD", still counts as
// taken. A refusal is written to the log as "# ERROR on Cmd: N=V -> reply".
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
// Checks that a module answers, in 1 + `retries` attempts. Serial: the prompt, then "254?"
// (200 ms): true at once when the answer names "Zarvox", else true when the last attempt's
// prompt came (a module that never names itself is accepted). MIDI: "254?" and "1511?"
// (200 ms each, 100 ms apart; a magic other than 165 only logs a warning), true when the
// first names "Zarvox", a pause of 200 + 50 x `retries` ms between attempts. No link: false.
bool VerifyLink(int retries);
// Lists the cables and the MIDI ports, preselects the module's ports, asks `chooser`, opens
// its choice (a cable at 57600 baud, synced on the prompt; MIDI only with an input and an
// output checked) and runs VerifyLink(3). True when a link is open and answered; otherwise
// every link is closed and "# Connection closed due to errors." logged (also on Cancel).
// Leaves `Connected` to the caller.
bool ConnectDevice(DeviceChooser& chooser);

}  // namespace zarvox
