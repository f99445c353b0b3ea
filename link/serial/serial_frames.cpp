#include "link/serial/serial_frames.h"

#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/base/wait.h"
#include "link/serial/pump_pause.h"
#include "link/serial/serial_line.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace zarvox {
namespace {

constexpr int kHeaderByteMs = 50;
constexpr int kBlockByteMs = 100;
constexpr int kAckEvery = 128;
// After this many block bytes in a row fail to come, the module has stopped: the rest
// of the block counts as missing without waiting 100 ms for every byte of it.
constexpr int kMaxMissingInRow = 10;
// The most values one frame carries.
constexpr int kMaxFrameValues = 256;
constexpr int kMaxDrainMs = 2000;
// About eight bytes' time at 57600 baud.
constexpr auto kGatherTime = std::chrono::microseconds(1400);
constexpr int kGatherBytes = 8;

uint8_t readOrZero(int timeoutMs, bool* arrived = nullptr) {
  uint8_t b = 0;
  const bool ok = ReadByte(timeoutMs, b);
  if (arrived) *arrived = ok;
  return b;
}

}  // namespace

uint8_t SendFrameHeader(uint8_t command, int first, int count) {
  const uint8_t bytes[5] = {kEsc, command, static_cast<uint8_t>(first % 256), static_cast<uint8_t>((first / 256) % 256),
                            static_cast<uint8_t>(count % 256)};
  uint8_t sum = 0;
  for (uint8_t b : bytes) {
    SendByte(b);
    sum = static_cast<uint8_t>(sum + b);
  }
  return sum;
}

FrameHeader ReadFrameHeader() {
  FrameHeader h;
  h.command = readOrZero(kHeaderByteMs);
  const uint8_t low = readOrZero(kHeaderByteMs);
  const uint8_t high = readOrZero(kHeaderByteMs);
  h.count = readOrZero(kHeaderByteMs, &h.received);
  h.first = high * 256 + low;
  h.sum = static_cast<uint8_t>(kEsc + h.command + low + high + h.count);
  return h;
}

bool AwaitAck(int timeoutMs) {
  const Deadline deadline(timeoutMs);
  uint8_t c = 0;
  while (ReadByte(deadline.remaining(), c)) {
    if (c == kAck) return true;
    if (c == kNak) return false;
    if (deadline.passed()) break;
  }
  return false;
}

FrameHeader AwaitReplyFrame() {
  uint8_t c = 0;
  for (int i = 0; i < 10; ++i) {
    if (!ReadByte(kHeaderByteMs, c)) continue;
    if (c == kEsc) return ReadFrameHeader();
    if (c == kNak) {
      LogLine(QStringLiteral("### ERROR: NAK received!"));
      return {};
    }
  }
  LogLine(QStringLiteral("### ERROR: Timeout limit reached!"));
  return {};
}

bool ReceiveValues(int count, int first, uint8_t sum) {
  const int n = count == 0 ? 256 : count;
  std::vector<uint8_t> values;
  values.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    uint8_t value = 0;
    if (!ReadByte(kHeaderByteMs, value)) break;
    values.push_back(value);
    sum = static_cast<uint8_t>(sum + value);
  }
  uint8_t check = 0;
  // A lost byte shifts every later value to the next number: a frame is taken whole or not at all.
  if (!ReadByte(kHeaderByteMs, check) || check != sum) return false;
  for (size_t i = 0; i < values.size(); ++i) OnParamReceived(first + int(i), values[i]);
  return true;
}

namespace {

bool readOneValueFrame(int first, int count) {
  auto* dev = linkState().FtdiDevice.get();
  bool result = false;
  for (int attempt = 0; attempt < 4 && !result; ++attempt) {
    if (dev && dev->getReceiveQueueStatus() > 0) {
      const Deadline drainLimit(kMaxDrainMs);
      uint8_t junk = 0;
      while (ReadByte(10, junk) && !drainLimit.passed()) {
      }
    }
    const uint8_t sum = SendFrameHeader(kFrameRead, first, count);
    SendByte(sum);
    if (!AwaitAck(100)) continue;
    const FrameHeader reply = AwaitReplyFrame();
    if (reply.received && reply.command == kFrameRead) result = ReceiveValues(reply.count, reply.first, reply.sum);
  }
  if (!result) LogLine(QStringLiteral("### ERROR: Retry count exceeded!"));
  return result;
}

}  // namespace

bool ReadValueFrame(int first, int count) {
  if (!linkState().FtdiOpen) return false;
  // The count byte carries 1 to 255, and 0 for 256: anything else would ask for another count.
  if (count < 1) {
    LogLine(QStringLiteral("### ERROR: read of %1 values from #%2 not asked").arg(count).arg(first));
    return false;
  }
  for (int at = 0; at < count; at += kMaxFrameValues)
    if (!readOneValueFrame(first + at, std::min(kMaxFrameValues, count - at))) return false;
  return true;
}

bool ReceiveDataFlashBlock(const QString& command, int n) {
  auto& buffer = linkState().BlockReceiveBuffer;
  n = std::clamp(n, 0, static_cast<int>(buffer.size()));
  SendLine(command);
  PumpPause pause;

  uint8_t c = 0;
  for (int i = 0; i < 8; ++i)
    if (ReadByte(kBlockByteMs, c) && c == 0x55) break;
  const uint8_t kind1 = readOrZero(kBlockByteMs);
  const uint8_t kind2 = readOrZero(kBlockByteMs);
  if (kind1 != 0xAA || kind2 != 0x02) {
    LogLine(QStringLiteral("### ERROR: Block Receive failed!"));
    return false;
  }

  auto* dev = linkState().FtdiDevice.get();
  uint16_t sum = 0;
  int missingInRow = 0;
  int received = 0;
  for (int i = 0; i < n; ++i) {
    // Mid-chunk the module keeps sending without waiting for us: let a few bytes gather
    // rather than waking for each one. Never before a byte that we answer with an ACK.
    if (missingInRow == 0 && i % kAckEvery != 0 && i % kAckEvery < kAckEvery - kGatherBytes && dev &&
        dev->getReceiveQueueStatus() == 0)
      std::this_thread::sleep_for(kGatherTime);
    bool arrived = false;
    const uint8_t b = missingInRow < kMaxMissingInRow ? readOrZero(kBlockByteMs, &arrived) : 0;
    missingInRow = arrived ? 0 : missingInRow + 1;
    received += arrived ? 1 : 0;
    buffer[i] = b;
    if (i % kAckEvery == 0) SendByte(kAck);
    sum = static_cast<uint16_t>(sum + b);
  }
  bool sumArrived = false;
  bool lowArrived = false;
  const bool stopped = missingInRow >= kMaxMissingInRow;
  const uint8_t high = stopped ? 0 : readOrZero(kBlockByteMs, &sumArrived);
  const uint8_t low = stopped ? 0 : readOrZero(kBlockByteMs, &lowArrived);
  if (!stopped) readOrZero(kBlockByteMs);  // trailer

  if (received < n) LogLine(QStringLiteral("### ERROR: Block incomplete: %1 of %2 bytes received!").arg(received).arg(n));
  // Sum bytes that never came are no match, even for a block of zeros.
  if (sumArrived && lowArrived && high * 256 + low == sum) return true;
  LogLine(QStringLiteral("### ERROR: Checksum failed!"));
  return false;
}

}  // namespace zarvox
