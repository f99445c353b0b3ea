#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/base/wait.h"
#include "link/serial/serial_line.h"
#include "link/sysex/sysex_messages.h"
#include "maintenance/block_upload.h"
#include "maintenance/maintenance.h"
#include "maintenance/upload_run.h"
#include "maintenance/upload_verify.h"

#include <QCoreApplication>
#include <QThread>
#include <functional>

namespace zarvox {
namespace {

constexpr uint8_t kAck = 6;
constexpr int kTries = 4;
// The module ACKs right after the first byte of every run of 128.
constexpr int kAckRun = 128;
constexpr int kCommandAckMs = 50;
constexpr int kBlockAckMs = 25;
constexpr int kBlockPromptMs = 500;
constexpr int kStoreReplyMs = 500;
constexpr int kPauseAfterCommandMs = 10;
// Longer than the module waits for the next byte of a block before it gives the block up.
constexpr int kModuleBlockQuietMs = 1100;
// The progress bar's position right after the sync, before the first block.
constexpr int kProgressAfterSync = 1000;

bool awaitBlockAck() {
  for (int tries = 0; tries < kTries; ++tries) {
    uint8_t byte = 0;
    if (ReadByte(kBlockAckMs, byte) && byte == kAck) return true;
  }
  return false;
}

enum class BlockSend { Taken, NotTaken, StoppedPartWay };

// The bytes go out in the runs the ACKs pace, one write each: the same bytes on the wire as
// one at a time. `onAck` hears how many bytes of the block the module has confirmed.
BlockSend sendBlockBytes(int offset, const std::function<void(int confirmed)>& onAck) {
  if (!linkState().FtdiOpen) return BlockSend::NotTaken;
  const uint8_t* block = UploadBuffer().data() + offset;
  unsigned sum = 0;
  for (int i = 0; i < kUploadBlockSize; ++i) sum += block[i];
  const uint8_t header[5] = {0x55, 0xAA, uint8_t(sum & 0xFF), uint8_t((sum >> 8) & 0xFF), block[0]};
  SendBytes(header, sizeof header);
  for (int acked = 0;; acked += kAckRun) {
    if (!awaitBlockAck()) return BlockSend::StoppedPartWay;  // the rest of the block is not sent
    if (onAck) onAck(acked + 1);
    const int end = std::min(acked + kAckRun, kUploadBlockSize - 1);
    SendBytes(block + acked + 1, end - acked);
    if (end == kUploadBlockSize - 1) break;
  }
  return AwaitTerminator(kBlockPromptMs, '>') ? BlockSend::Taken : BlockSend::NotTaken;
}

// A module whose ACK got lost is still receiving the block and would take the next
// "RCB=1" as block bytes; it gives the block up after a second without a byte.
void awaitBlockGivenUp() {
  LogLine(QStringLiteral("# INFO: Waiting for the module to give up the broken block"));
  WaitMs(kModuleBlockQuietMs);
}

// "RCB=1", its ACK, the block: up to four attempts.
bool sendBlockWithRetries(int offset, const std::function<void(int confirmed)>& onAck) {
  BlockSend sent = BlockSend::NotTaken;
  for (int attempt = 0; attempt < kTries && sent != BlockSend::Taken; ++attempt) {
    if (attempt > 0) {
      if (sent == BlockSend::StoppedPartWay && linkState().FtdiOpen) awaitBlockGivenUp();
      LogLine(QStringLiteral("# INFO: Send Block Retry #%1").arg(attempt));
    }
    sent = BlockSend::NotTaken;
    SendLine(QStringLiteral("RCB=1"));
    QThread::msleep(kPauseAfterCommandMs);
    for (int tries = 0; tries < kTries; ++tries) {
      if (tries > 0) LogLine(QStringLiteral("# INFO: Get ACK Retry #%1").arg(tries));
      uint8_t byte = 0;
      if (ReadByte(kCommandAckMs, byte) && byte == kAck) {
        sent = sendBlockBytes(offset, onAck);
        break;
      }
    }
  }
  return sent == BlockSend::Taken;
}

// "WFB=" + block: the module answers the block number and its prompt, or an ERR line
// and its prompt when it has no good block to store.
bool storeBlock(int block) {
  auto& s = linkState();
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (attempt > 0) LogLine(QStringLiteral("# INFO: Store Block Retry #%1").arg(attempt));
    if (SendLineAwaitPrompt(QStringLiteral("WFB=") + QString::number(block), kStoreReplyMs) &&
        !s.LastSerialReply.contains(QLatin1String("ERR")))
      return true;
    if (!s.LastSerialReply.isEmpty()) LogLine(s.LastSerialReply);
  }
  return false;
}

BlockOutcome sendFtdiBlock(UploadRun& run, int offset, int block) {
  const auto showAck = [&run, offset](int confirmed) { run.setProgress(offset + confirmed); };
  if (!sendBlockWithRetries(offset, showAck)) return BlockOutcome::Failed;
  if (!storeBlock(block)) {
    LogLine(QStringLiteral("### ERROR: Block #%1 not stored").arg(block));
    return BlockOutcome::Failed;
  }
  LogLine(QStringLiteral("# 4096 Bytes Block #%1 sent").arg(block));
  return BlockOutcome::Stored;
}

}  // namespace

bool SendFtdiBlock(int offset) {
  if (offset < 0 || offset > kMaxUploadFileSize) return false;
  return sendBlockBytes(offset, {}) == BlockSend::Taken;
}

int UploadFileFtdi(Maintenance& m, const QString& name, int startBlock) {
  UploadRun run(m, name, startBlock);
  if (!run.start()) return -1;
  run.setProgressMaximum(run.fileSize() - 1);
  if (!SyncPrompt()) {
    m.addMessage(QStringLiteral("ERROR: Sync failed - cancelled!"));
    return run.finish(false);
  }
  run.setProgress(kProgressAfterSync);
  const auto sendBlock = [&run, startBlock](int index) {
    return sendFtdiBlock(run, index * kUploadBlockSize, startBlock + index);
  };
  BlockOutcome outcome = BlockOutcome::Stored;
  for (int index = 0; index < run.blockCount() && outcome == BlockOutcome::Stored; ++index) {
    outcome = sendBlock(index);
    if (outcome != BlockOutcome::Stored) break;
    run.blockStored();
    run.setProgress((index + 1) * kUploadBlockSize);
    QCoreApplication::processEvents();
    if (index + 1 < run.blockCount() && run.stopAsked()) return run.stopped();
  }
  if (outcome == BlockOutcome::Stored) {
    run.logAllSent();
    if (m.verifyUploads) outcome = VerifyUpload(run, kUploadBlockSize, sendBlock);
  }
  if (outcome == BlockOutcome::Failed || outcome == BlockOutcome::Stuck) run.fail(QStringLiteral("FTDI Communication failed"));
  return run.finish(outcome == BlockOutcome::Stored);
}

}  // namespace zarvox
