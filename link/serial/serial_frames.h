#pragma once

#include <QString>
#include <cstdint>

namespace zarvox {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kFrameRead = 2;     // read request and its reply
constexpr uint8_t kFrameUnasked = 4;  // values the module sends on its own

struct FrameHeader {
  uint8_t command = 0;
  int first = 0;
  int count = 0;    // as sent: 0 means 256
  uint8_t sum = 0;  // running 8-bit sum including the 0x1B
  bool received = false;
};

// Writes 1B, command, first (low, high), count; returns the 8-bit sum of the five.
uint8_t SendFrameHeader(uint8_t command, int first, int count);
// Reads the four header bytes after a 0x1B; a missing byte counts as 0.
FrameHeader ReadFrameHeader();
bool AwaitAck(int timeoutMs);
// Waits for the 0x1B of a reply frame and reads its header.
FrameHeader AwaitReplyFrame();
// Reads a frame's values and, when its checksum matches, hands each to OnParamReceived; true then.
bool ReceiveValues(int count, int first, uint8_t sum);
// Asks for `count` values from `first` with up to four attempts per frame; more than 256
// go as several frames, and the first frame that fails ends the read.
bool ReadValueFrame(int first, int count);
// Sends the command line and takes an ACK-paced block of n bytes into BlockReceiveBuffer.
bool ReceiveDataFlashBlock(const QString& command, int n);

}  // namespace zarvox
