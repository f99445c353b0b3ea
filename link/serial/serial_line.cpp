#include "link/serial/serial_line.h"

#include "link/base/codepage.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/base/wait.h"
#include "link/serial/serial_port_chip.h"

namespace zarvox {
namespace {

// A module that floods the line without line ends must not grow a reply without bound.
constexpr qsizetype kMaxReplyLength = 4096;
constexpr int kMaxDrainMs = 2000;

tftdichip* openDevice() {
  auto* dev = linkState().FtdiDevice.get();
  return dev && dev->fconnected() ? dev : nullptr;
}

void appendReplyChar(QString& line, uint8_t c) {
  if (line.size() < kMaxReplyLength) line.append(cp1252Char(c));
}

// Prompts of command lines whose wait ran out. Their replies may still come (a busy
// machine), and the line carries no number to tell them from the next command's reply.
int owedPrompts = 0;

// Reads and drops the replies owed, waiting for them at most `timeoutMs`; those that have
// not come by then were lost.
void dropOwedReplies(int timeoutMs) {
  const Deadline deadline(timeoutMs);
  uint8_t c = 0;
  while (owedPrompts > 0 && ReadByte(deadline.remaining(), c))
    if (c == kPrompt) --owedPrompts;
  owedPrompts = 0;
}

}  // namespace

void SendByte(uint8_t byte) {
  if (auto* dev = openDevice()) dev->write(QByteArray(1, static_cast<char>(byte)));
}

void SendBytes(const uint8_t* bytes, int count) {
  if (count <= 0) return;
  if (auto* dev = openDevice()) dev->write(QByteArray(reinterpret_cast<const char*>(bytes), count));
}

bool ReadByte(int timeoutMs, uint8_t& byte) {
  byte = 0;
  const Deadline deadline(timeoutMs);
  for (;;) {
    auto* dev = openDevice();
    // A device that is gone cannot deliver; waiting out the time-out would only stall.
    if (!dev) return false;
    // The wait returns at once when a byte is already there, so a time-out of 0 still takes it.
    if (dev->waitForData(deadline.remaining())) return dev->read(byte);
    if (deadline.passed()) return false;
  }
}

void RefreshFtdiDevices() {
  auto& s = linkState();
  s.FtdiOpen = false;
  s.FtdiDevice = s.makeFtdiDevice ? s.makeFtdiDevice() : std::make_unique<SerialPortChip>();
  // The device has logged its line; the waits look at the flag, the windows get the event.
  s.FtdiDevice->setLostHandler([](const QString& reason) {
    linkState().FtdiOpen = false;
    NotifyLinkLost(QStringLiteral("### ERROR: Serial device lost: ") + reason);
  });
  s.FtdiDevices.clear();
  if (!s.FtdiDevice->createDeviceInfoList()) {
    s.FtdiDevice.reset();
    return;
  }
  for (const auto& node : s.FtdiDevice->deviceNodes()) {
    if (s.FtdiDevices.size() >= kMaxFtdiDevices) break;
    s.FtdiDevices.push_back({node.serialNumber, node.description});
  }
}

bool OpenFtdiDevice(int row) {
  auto& s = linkState();
  if (!s.FtdiDevice || row < 0 || row >= static_cast<int>(s.FtdiDevices.size())) return false;
  const QByteArray serial = s.FtdiDevices[row].serialNumber;
  if (!s.FtdiDevice->isPresentBySerial(serial) || !s.FtdiDevice->openDeviceBySerial(serial)) {
    s.FtdiDevice.reset();
    return false;
  }
  if (s.FtdiDevice->resetDevice()) {
    s.FtdiDevice->setBaudRate(fBaud9600);
    s.FtdiDevice->setDataCharacteristics(fBits8, fStopBits1, fParityNone);
    s.FtdiDevice->setFlowControl(fFlowNone, 0, 0);
    s.FtdiOpen = true;
  }
  return true;
}

void SetLineSpeed(int baud) {
  auto* dev = linkState().FtdiDevice.get();
  if (!dev) return;
  dev->setBaudRate(baud == 57600 ? fBaud57600 : fBaud9600);
  dev->setDataCharacteristics(fBits8, fStopBits1, fParityNone);
  dev->setFlowControl(fFlowNone, 0, 0);
}

void CloseFtdiDevice() {
  owedPrompts = 0;
  auto& s = linkState();
  if (s.FtdiDevice && s.FtdiDevice->fconnected()) s.FtdiDevice->closeDevice();
  s.FtdiOpen = false;
}

void SendText(const QString& text) {
  if (!linkState().FtdiOpen) return;
  if (auto* dev = openDevice()) dev->write(toCp1252(text));
}

void SendLine(const QString& text) {
  if (!linkState().FtdiOpen) return;
  SendText(text + QChar(kCR));
}

bool SendLineAwaitPrompt(const QString& text, int timeoutMs) {
  if (!linkState().FtdiOpen) {
    linkState().LastSerialReply.clear();
    return false;
  }
  // A late reply to an earlier line is taken off the line first, or it would pass for this
  // line's reply (and every later reply would belong to the line before).
  if (owedPrompts > 0) dropOwedReplies(timeoutMs);
  SendText(text + QChar(kCR));
  if (AwaitTerminator(timeoutMs, kPrompt)) return true;
  if (linkState().FtdiOpen) ++owedPrompts;
  return false;
}

bool AwaitTerminator(int timeoutMs, uint8_t terminator) {
  auto& s = linkState();
  s.LastSerialReply.clear();
  if (!s.FtdiOpen) return false;
  const Deadline deadline(timeoutMs);
  QString line;
  for (;;) {
    auto* dev = openDevice();
    if (!dev) break;
    const bool ready = dev->waitForData(deadline.remaining());
    for (int waiting = ready ? dev->getReceiveQueueStatus() : 0; waiting > 0; --waiting) {
      uint8_t c = 0;
      if (!dev->read(c)) break;
      if (c >= 32) appendReplyChar(line, c);
      if (c == terminator) return true;  // bytes behind it stay queued
      if ((c == kCR || c == kLF) && !line.isEmpty()) {
        s.LastSerialReply = line;
        line.clear();
      }
    }
    if (deadline.passed()) break;
  }
  LogLine(QStringLiteral("### ERROR: Termination Timeout!"));
  return false;
}

void ReadReplyLine(QChar first, int timeoutMs) {
  const Deadline deadline(timeoutMs);
  QString line(first);
  uint8_t c = 0;
  for (;;) {
    if (!ReadByte(deadline.remaining(), c)) break;
    if (c == kCR) {
      linkState().LastSerialReply = line;
      return;
    }
    if (c >= 32) appendReplyChar(line, c);
    if (deadline.passed()) break;
  }
  LogLine(QStringLiteral("### WARNING: Response Timeout"));
}

bool SyncPrompt() {
  owedPrompts = 0;
  uint8_t c = 0;
  // A module that never goes quiet must not keep us draining forever.
  const Deadline drainLimit(kMaxDrainMs);
  while (ReadByte(50, c) && !drainLimit.passed()) {
  }
  SendByte(kCR);
  for (int tries = 0; tries < 16; ++tries)
    if (ReadByte(25, c) && c == kPrompt) return true;
  return false;
}

}  // namespace zarvox
