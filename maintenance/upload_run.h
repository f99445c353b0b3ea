#pragma once

#include "shell/long_operation.h"

#include <QString>

namespace zarvox {

class Maintenance;

// How sending one block ended.
enum class BlockOutcome {
  Stored,   // the module confirmed it
  Failed,   // the tries ran out
  Stuck,    // the module answers nothing at all any more
  Differs,  // read back, it still differs after being sent again (over already)
};

// What the uploads over both links share: the busy lamp, the file image and its log
// lines, the progress bar, and how a run ends, so that every path leaves the panel idle
// and tells which blocks the module has stored.
class UploadRun {
public:
  UploadRun(Maintenance& m, const QString& name, int startBlock);

  // Busy on, the image loaded and logged. False when the file was refused: then nothing
  // was sent and the lamp is off again.
  bool start();

  Maintenance& maintenance() { return m_; }
  int fileSize() const { return fileSize_; }
  int last() const { return last_; }
  int checksum() const { return checksum_; }
  int startBlock() const { return startBlock_; }
  int blockCount() const { return (last_ + 1) / 4096; }

  void setProgressMaximum(int maximum);
  void setProgress(int position);
  // A block the module has confirmed storing, in order from the start block.
  void blockStored() { ++stored_; }

  // The message line "ERROR: " + message.
  void fail(const QString& message);
  // Every block was stored: "# Last block sent, upload finished."
  void logAllSent();
  // The end of the run: the checksum, or -1 after a failure, which also logs where the
  // upload stopped when blocks are missing. Progress 0 and busy off either way.
  int finish(bool ok);
  // The end after the module stopped answering altogether: no closing line of the upload.
  int abandon();
  // Whether a stop was asked for; checked between blocks, where the module waits for the next.
  bool stopAsked() const { return LongOperation::stopRequested(); }
  // The end on the user's stop, at a block boundary: which blocks were stored, -1.
  int stopped();

private:
  void logWhereItStopped();

  LongOperation operation_{"An upload"};
  Maintenance& m_;
  QString name_;
  int startBlock_;
  int fileSize_ = 0;
  int last_ = 0;
  int checksum_ = 0;
  int stored_ = 0;
};

}  // namespace zarvox
