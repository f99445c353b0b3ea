#pragma once

#include <QString>
#include <cstdint>

namespace zarvox {

constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
constexpr uint8_t kPrompt = '>';

// Single bytes with a time-out; these block on the device and run no events.
void SendByte(uint8_t byte);
// The same bytes as SendByte one after another, in one write.
void SendBytes(const uint8_t* bytes, int count);
bool ReadByte(int timeoutMs, uint8_t& byte);

// The attached cables (and named ports), at most 16 rows, into linkState().FtdiDevices.
void RefreshFtdiDevices();
// Opens the device of a row of FtdiDevices and sets 9600 8N1 without flow control.
bool OpenFtdiDevice(int row);
void SetLineSpeed(int baud);
// Closes the device when it is open and clears FtdiOpen.
void CloseFtdiDevice();

void SendText(const QString& text);
void SendLine(const QString& text);
// Sends a command line and collects the reply until the prompt.
bool SendLineAwaitPrompt(const QString& text, int timeoutMs);
bool AwaitTerminator(int timeoutMs, uint8_t terminator);
// Finishes an unsolicited line whose first character the receive pump has read.
void ReadReplyLine(QChar first, int timeoutMs);
// Quiets the line, sends CR and expects the module's prompt.
bool SyncPrompt();

}  // namespace zarvox
