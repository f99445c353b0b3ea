/*
 * Carries one block upload from loading the file to its end, on either link. start turns the busy
 * lamp on, loads the image through LoadFileImage and logs its size and checksum; the caller then
 * reports each block the module confirmed with blockStored. A started run is closed by finish,
 * stopped or abandon, and each of these sets progress to 0 and turns busy off. stored_ counts
 * confirmed blocks from startBlock_: start block 992 with 3 stored logs "stopped at block #995;
 * blocks #992 to #994".
 */
#include "maintenance/upload_run.h"

#include "link/base/log.h"
#include "maintenance/block_upload.h"
#include "maintenance/maintenance.h"

namespace zarvox {

UploadRun::UploadRun(Maintenance& m, const QString& name, int startBlock) : m_(m), name_(name), startBlock_(startBlock) {}

bool UploadRun::start() {
  m_.SetBusy(true);
  fileSize_ = LoadFileImage(m_, name_);
  // A negative size means the file was refused, so busy goes off here and no closing call follows.
  if (fileSize_ < 0) {
    m_.SetBusy(false);
    return false;
  }
  last_ = ImageEnd(fileSize_);
  checksum_ = ImageChecksum(fileSize_);
  LogLine(QString::number(fileSize_) + QStringLiteral(" Bytes read from file ") + name_);
  LogLine(QStringLiteral("File Buffer Checksum: ") + QString::number(checksum_));
  return true;
}

void UploadRun::setProgressMaximum(int maximum) { m_.output().setProgressMaximum(maximum); }
void UploadRun::setProgress(int position) { m_.output().setProgress(position); }

void UploadRun::fail(const QString& message) { m_.addMessage(QStringLiteral("ERROR: ") + message); }

void UploadRun::logWhereItStopped() {
  const int stoppedAt = startBlock_ + stored_;
  if (stored_ == 0)
    LogLine(QStringLiteral("# Upload stopped at block #%1; no block of the file was stored.").arg(stoppedAt));
  else
    LogLine(QStringLiteral("# Upload stopped at block #%1; blocks #%2 to #%3 were stored.")
                .arg(stoppedAt)
                .arg(startBlock_)
                .arg(stoppedAt - 1));
}

void UploadRun::logAllSent() { LogLine(QStringLiteral("# Last block sent, upload finished.")); }

int UploadRun::finish(bool ok) {
  // A failed run whose blocks were all stored, such as one that failed verification, logs no stop
  // line.
  if (!ok && stored_ < blockCount()) logWhereItStopped();
  setProgress(0);
  m_.SetBusy(false);
  return ok ? checksum_ : -1;
}

int UploadRun::stopped() {
  logWhereItStopped();
  const QString done =
      stored_ == 0
          ? QStringLiteral("Upload stopped: no block of the file was stored.")
          : QStringLiteral("Upload stopped: blocks #%1 to #%2 were stored.").arg(startBlock_).arg(startBlock_ + stored_ - 1);
  m_.addMessage(done);
  LongOperation::noteStopped(done);
  setProgress(0);
  m_.SetBusy(false);
  return -1;
}

int UploadRun::abandon() {
  logWhereItStopped();
  setProgress(0);
  m_.SetBusy(false);
  return -1;
}

}  // namespace zarvox
