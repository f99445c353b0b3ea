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

// A block read ("8702=" b, or SysEx 1A over MIDI) sends the first 512 bytes of 4096-byte
// block b: that much of each block can be compared.
constexpr int kReadBytes = 512;
constexpr int kMidiReadReplyMs = 2000;

const uint8_t* imageAt(int offset) { return UploadBuffer().data() + offset; }

bool receivedMatches(int imageOffset, int count) {
  const auto& received = linkState().BlockReceiveBuffer;
  return std::equal(received.begin(), received.begin() + count, imageAt(imageOffset));
}

bool serialBlockMatches(int block, int imageOffset, int count) {
  return ReadFlashBlock(block) && receivedMatches(imageOffset, count);
}

// A reply is not tied to its request, so the read ends once the receive buffer holds the
// image's bytes, or at its time-out. The buffer is first filled with bytes that differ
// from those, so that no earlier block and no other reply can pass for this one.
bool midiBlockMatches(int block, int imageOffset, int count) {
  auto& s = linkState();
  {
    std::lock_guard lock(ParseLock());
    const uint8_t* image = imageAt(imageOffset);
    for (int i = 0; i < count; ++i) s.BlockReceiveBuffer[size_t(i)] = uint8_t(~image[i]);
  }
  SysExRequestBlock(block, count);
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

bool blockMatches(int block, int imageOffset, int length) {
  const int count = std::min(kReadBytes, length);
  if (linkState().MidiOpen) return midiBlockMatches(block, imageOffset, count);
  return serialBlockMatches(block, imageOffset, count);
}

}  // namespace

BlockOutcome VerifyUpload(UploadRun& run, int length, const std::function<BlockOutcome(int index)>& resend) {
  LogLine(QStringLiteral("# Reading the blocks back: the first %1 bytes of each are compared with the file")
              .arg(std::min(kReadBytes, length)));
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
