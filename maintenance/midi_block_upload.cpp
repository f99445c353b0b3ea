#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/command_layer.h"
#include "link/sysex/sysex_messages.h"
#include "maintenance/block_upload.h"
#include "maintenance/maintenance.h"
#include "maintenance/upload_run.h"
#include "maintenance/upload_verify.h"

#include <QCoreApplication>

namespace zarvox {
namespace {

constexpr int kTries = 4;
constexpr int kChunkSize = 32;
constexpr int kChunkReplyMs = 500;
constexpr int kPingReplyMs = 200;
constexpr int kWriteReplyMs = 2000;
// After a ping is answered, how long replies to requests that timed out may still come.
constexpr int kLateReplyMs = 150;
constexpr int kMaxLateReplies = 16;

// Only a status reply answers a chunk or a write, and one with an error bit refuses it.
bool acknowledged(int status) { return status >= 0 && !SysExStatusFailed(status); }

void forgetStatus() { linkState().SysExStatus.store(-1, std::memory_order_relaxed); }

// After a request went unanswered: whether the module still answers a ping. The replies
// still on their way are taken here, so that none of them ends the next request's wait.
bool pingUntilAnswered() {
  for (int ping = 0; ping < kTries; ++ping) {
    forgetStatus();
    SysExPing();
    if (WaitSysExStatus(kPingReplyMs, false) < 0) continue;
    for (int late = 0; late < kMaxLateReplies; ++late) {
      forgetStatus();
      if (WaitSysExStatus(kLateReplyMs, false) < 0) break;
    }
    return true;
  }
  return false;
}

BlockOutcome sendChunk(int offset, int chunk) {
  for (int attempt = 0; attempt < kTries; ++attempt) {
    SysExSendBlock(offset, chunk);
    if (acknowledged(WaitSysExStatus(kChunkReplyMs, true))) return BlockOutcome::Stored;
    if (!pingUntilAnswered()) return BlockOutcome::Stuck;
    QCoreApplication::processEvents();
  }
  return BlockOutcome::Failed;
}

BlockOutcome writeBlock(int block, int length) {
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (attempt > 0) LogLine(QStringLiteral("# INFO: Write Block Retry #%1").arg(attempt));
    SysExWriteBlock(block, length);
    if (acknowledged(WaitSysExStatus(kWriteReplyMs, true))) return BlockOutcome::Stored;
    if (!pingUntilAnswered()) return BlockOutcome::Stuck;
  }
  return BlockOutcome::Failed;
}

// The chunks of one block, then its write. The module collects chunks by their index in
// the block and writes `length` bytes: chunks whose offset in the block is beyond the
// length are not sent, so 2048 sends 65 chunks (offsets 0 to 2048) and 512 sends 17.
BlockOutcome sendMidiBlock(UploadRun& run, int offset, int block, int length) {
  for (int at = 0; at < kUploadBlockSize && at <= length; at += kChunkSize) {
    const BlockOutcome chunk = sendChunk(offset + at, at / kChunkSize);
    if (chunk != BlockOutcome::Stored) return chunk;
    run.setProgress(offset + at + kChunkSize);
    QCoreApplication::processEvents();
  }
  const BlockOutcome written = writeBlock(block, length);
  if (written == BlockOutcome::Stored) {
    LogLine(QStringLiteral("# %1 Bytes Block #%2 sent").arg(length).arg(block));
    run.setProgress(offset + kUploadBlockSize);
  }
  return written;
}

}  // namespace

int UploadFileMidi(Maintenance& m, const QString& name, int startBlock, int length) {
  if (length < 1 || length > kUploadBlockSize) {
    m.addMessage(QStringLiteral("ERROR: Cannot upload file %1: %2 bytes per block is not 1 to %3")
                     .arg(name)
                     .arg(length)
                     .arg(kUploadBlockSize));
    return -1;
  }
  UploadRun run(m, name, startBlock);
  if (!run.start()) return -1;
  run.setProgressMaximum(run.last());
  const auto sendBlock = [&run, startBlock, length](int index) {
    return sendMidiBlock(run, index * kUploadBlockSize, startBlock + index, length);
  };
  BlockOutcome outcome = BlockOutcome::Stored;
  for (int index = 0; index < run.blockCount() && outcome == BlockOutcome::Stored; ++index) {
    outcome = sendBlock(index);
    if (outcome == BlockOutcome::Stored) run.blockStored();
    if (outcome == BlockOutcome::Stored && index + 1 < run.blockCount() && run.stopAsked()) return run.stopped();
  }
  if (outcome == BlockOutcome::Stored) {
    run.logAllSent();
    if (m.verifyUploads) outcome = VerifyUpload(run, length, sendBlock);
  }
  switch (outcome) {
    case BlockOutcome::Stored: return run.finish(true);
    case BlockOutcome::Stuck:
      m.addMessage(QStringLiteral("ERROR: MIDI SysEx stuck."));
      m.addMessage(QStringLiteral("Power cycle may be required!"));
      return run.abandon();
    case BlockOutcome::Failed: run.fail(QStringLiteral("MIDI Communication failed")); return run.finish(false);
    case BlockOutcome::Differs: break;
  }
  return run.finish(false);
}

}  // namespace zarvox
