/*
 * Saves the module's presets to a DAT backup file and starts a restore from one. SavePresetBackup
 * reads one data-flash block per preset, starting at block 800. From the shared receive buffer it
 * takes the first 512 bytes and pads them with 0xFF to a 4096-byte record. The whole file goes to
 * a single BackupFile commit, reached only when every preset was read. The two button handlers
 * first ask for the count and the path through Maintenance's questions, which cancel when no one
 * answers.
 */
#include "maintenance/preset_backup.h"
#include "shell/long_operation.h"

#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/command_layer.h"
#include "maintenance/backup_files.h"
#include "maintenance/file_checks.h"
#include "maintenance/maintenance.h"
#include "maintenance/update_procedures.h"
#include "shell/folders.h"
#include "shell/questions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zarvox {

namespace {

// A block lost on the way should not cost the whole backup; a block that never reads stops it.
constexpr int kBlockReadTries = 3;

// Up to three reads of the block; only the retries are logged here, and the caller reports a final
// failure.
bool readPresetBlock(int block) {
  for (int attempt = 1; attempt <= kBlockReadTries; ++attempt) {
    if (ReadFlashBlock(block)) return true;
    if (attempt < kBlockReadTries) LogLine(QStringLiteral("# INFO: DF Block %1 read again").arg(block));
  }
  return false;
}

}  // namespace

int LastPresetFromField(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  // Text that is not a number and 0 both give 0, which the caller takes as "no count": " 42 "
  // gives 42, "150" gives 99, "-3" gives 1.
  if (!ok || n == 0) return 0;
  if (n >= 100) return 99;
  if (n < 0) return 1;
  return n;
}

bool SavePresetBackup(Maintenance& m, int last, const QString& path) {
  const LongOperation operation("A backup");
  const QString name = QFileInfo(path).fileName();
  m.SetBusy(true);
  const QString title = QStringLiteral("Save Presets 0..%1 to DAT File \"%2\"").arg(last).arg(name);
  m.addMessage(title);
  LogLine(QStringLiteral("# ") + title);
  m.output().setProgressMaximum(last);
  backup::BackupFile out(m, path);
  bool ok = out.open();
  QByteArray file;
  // One record per preset including preset 0: for last = 9 that is 10 × 4096 = 40960 bytes.
  file.reserve((last + 1) * kPresetRecordSize);
  // A failed open leaves ok false, so no block is read at all.
  for (int k = 0; ok && k <= last; ++k) {
    m.output().setProgress(k + 1);
    if (!readPresetBlock(kFirstPresetBlock + k)) {
      // The receive buffer would still hold an earlier block: a record of the wrong preset.
      const QString line =
          QStringLiteral("ERROR: Preset %1 (block %2) could not be read; no file written.").arg(k).arg(kFirstPresetBlock + k);
      m.addMessage(line);
      LogLine(QStringLiteral("### ") + line);
      ok = false;
      break;
    }
    LogLine(QStringLiteral("# DF Block %1 received").arg(kFirstPresetBlock + k));
    // Only the first kPresetDataSize bytes of the receive buffer belong to this block; the rest of
    // the record is filled with 0xFF.
    file.append(reinterpret_cast<const char*>(linkState().BlockReceiveBuffer.data()), kPresetDataSize);
    file.append(kPresetRecordSize - kPresetDataSize, char(0xFF));
    QCoreApplication::processEvents();
    // The stop is checked only between presets; a stop asked after the last preset was read still
    // lets the file be committed.
    if (k < last && LongOperation::stopRequested()) {
      // A file of fewer presets than asked would pass for a whole backup later.
      const QString done = QStringLiteral("Backup stopped: presets 0 to %1 were read; no file written.").arg(k);
      m.addMessage(done);
      LogLine(QStringLiteral("# ") + done);
      LongOperation::noteStopped(done);
      ok = false;
    }
  }
  if (ok) ok = out.commit(file);
  if (ok) {
    m.addMessage(QStringLiteral("Done."));
    LogLine(QStringLiteral("# Saved DAT file with %1 presets to file %2")
                .arg(last)
                .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    LogLine(QStringLiteral("# File may be copied to SD card as \"presets.dat\""));
    LogLine(QStringLiteral("# to be loaded on next update."));
  }
  // Progress and busy are reset on every path, whether the file was written or not.
  m.output().setProgress(0);
  m.SetBusy(false);
  return ok;
}

bool BtnSavePresetsClick(Maintenance& m, const QString& lastPresetField) {
  const int last = LastPresetFromField(lastPresetField);
  if (last == 0) {
    m.questions().message(QStringLiteral("Please specify number of presets to be saved (1..99)!"), BoxIcon::Error);
    return false;
  }
  const QString path = m.questions().saveFile(backup::saveQuestion(
      QStringLiteral("Save DF Presets to DAT file:"), QStringLiteral("DAT (*.dat *.DAT)"), QStringLiteral("presets.dat")));
  // An empty path, also the answer when no questions are set, ends before the module is touched.
  if (path.isEmpty()) return false;
  m.output().setProgressMaximum(last);
  // Declining to replace an existing file ends here, before any block is read.
  if (!backup::confirmReplace(m, path)) return false;
  return SavePresetBackup(m, last, path);
}

bool BtnRestorePresetsClick(Maintenance& m) {
  const QString path =
      m.questions().openFile({QStringLiteral("Open Preset Block DAT File:"), QString(),
                              QStringLiteral("DAT (preset*.DAT preset*.dat *.DAT *.dat)"), QStringLiteral("presets.dat")});
  // A cancelled open box ends without any upload.
  if (path.isEmpty()) return false;
  return RestorePresetBackup(m, path);
}

}  // namespace zarvox
