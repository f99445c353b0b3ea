#include "maintenance/upload_verify.h"

#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/base/wait.h"
#include "link/command_layer.h"
#include "link/sysex/sysex_messages.h"
#include "maintenance/block_upload.h"

#include <QCoreApplication>
#include <algorithm>

namespace zarvox {
namespace {

// The module's flash reads ("8702=" n, and SysEx 1A with 512 bytes) number the flash in
// units of their own size, so upload block b is read as units b * 8 to b * 8 + 7.
constexpr int kSerialReadUnit = 512;
constexpr int kMidiReadReplyMs = 2000;

const uint8_t* imageAt(int offset) { return UploadBuffer().data() + offset; }

bool receivedMatches(int imageOffset, int count) {
  const auto& received = linkState().BlockReceiveBuffer;
  return std::equal(received.begin(), received.begin() + count, imageAt(imageOffset));
}

bool serialUnitsMatch(int block, int imageOffset, int length) {
  constexpr int unitsPerBlock = kUploadBlockSize / kSerialReadUnit;
  for (int part = 0; part * kSerialReadUnit < length; ++part) {
    const int count = std::min(kSerialReadUnit, length - part * kSerialReadUnit);
    if (!ReadFlashBlock(block * unitsPerBlock + part)) return false;
    if (!receivedMatches(imageOffset + part * kSerialReadUnit, count)) return false;
  }
  return true;
}

// A reply is not tied to its request, so the read ends once the receive buffer holds the
// image's bytes, or at its time-out. The buffer is first filled with bytes that differ
// from those, so that no earlier block and no other reply can pass for this one.
bool midiUnitMatches(int unit, int count, int imageOffset) {
  auto& s = linkState();
  {
    std::lock_guard lock(ParseLock());
    const uint8_t* image = imageAt(imageOffset);
    for (int i = 0; i < count; ++i) s.BlockReceiveBuffer[size_t(i)] = uint8_t(~image[i]);
  }
  SysExRequestBlock(unit, count);
  const Deadline deadline(kMidiReadReplyMs);
  for (;;) {
    s.SysExReplyArrived.store(false, std::memory_order_release);
    {
      std::lock_guard lock(ParseLock());
      if (receivedMatches(imageOffset, count)) return true;
    }
    if (SysExStatusFailed(s.SysExStatus.load(std::memory_order_acquire))) return false;
    if (deadline.remaining() == 0 || !s.MidiOpen) return false;
    WaitSysExReply(deadline.remaining(), false);
  }
}

bool midiUnitsMatch(int block, int imageOffset, int length) {
  // The whole length in one read where it divides the block; else in 512-byte units.
  const int unit = kUploadBlockSize % length == 0 ? length : kSerialReadUnit;
  for (int part = 0; part * unit < length; ++part) {
    const int count = std::min(unit, length - part * unit);
    if (!midiUnitMatches(block * (kUploadBlockSize / unit) + part, count, imageOffset + part * unit)) return false;
  }
  return true;
}

bool blockMatches(int block, int imageOffset, int length) {
  if (linkState().MidiOpen) return midiUnitsMatch(block, imageOffset, length);
  return serialUnitsMatch(block, imageOffset, length);
}

}  // namespace

BlockOutcome VerifyUpload(UploadRun& run, int length, const std::function<BlockOutcome(int index)>& resend) {
  for (int index = 0; index < run.blockCount(); ++index) {
    const int block = run.startBlock() + index;
    const int offset = index * kUploadBlockSize;
    if (!blockMatches(block, offset, length)) {
      LogLine(QStringLiteral("# WARNING: Block #%1 differs from the file, sending it again").arg(block));
      const BlockOutcome sent = resend(index);
      if (sent != BlockOutcome::Stored) return sent;
      if (!blockMatches(block, offset, length)) {
        LogLine(QStringLiteral("### ERROR: Block #%1 still differs from the file").arg(block));
        run.fail(QStringLiteral("Verify failed at block #%1").arg(block));
        return BlockOutcome::Differs;
      }
    }
    LogLine(QStringLiteral("# Block #%1 verified").arg(block));
    run.setProgress(offset + kUploadBlockSize);
    QCoreApplication::processEvents();
  }
  return BlockOutcome::Stored;
}

}  // namespace zarvox
