/*
 * Checks a file's content before it is sent to the module, and refuses it with a reason. The
 * reason functions read the file once and return an empty string when it passes. acceptScriptFile
 * and RestorePresetBackup turn a reason into one line in both the panel and the log.
 * RestorePresetBackup also asks for confirmation, naming the blocks to be overwritten, before it
 * hands the file to UpdatePresetBlock.
 */
#include "maintenance/file_checks.h"
#include "shell/long_operation.h"

#include "link/base/log.h"
#include "maintenance/maintenance.h"
#include "maintenance/preset_backup.h"
#include "maintenance/update_procedures.h"
#include "shell/questions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zarvox {
namespace {

QString shownPath(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

void refuse(Maintenance& m, const QString& line) {
  m.addMessage(line);
  LogLine(QStringLiteral("### ") + line);
}

}  // namespace

QString notAScriptReason(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};  // the runner reports a missing file itself
  const QByteArray bytes = file.readAll();
  // The first offending byte ends the scan, and bytes 0x80 and up pass. A 0x1B at offset 10 gives
  // "the control character 0x1b at offset 10".
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' || c == '\n' || c == '\t') continue;
    if (c == 0) return QStringLiteral("it holds a NUL byte at offset %1").arg(i);
    if (c < 0x20 || c == 0x7F)
      return QStringLiteral("it holds the control character 0x%1 at offset %2").arg(c, 2, 16, QLatin1Char('0')).arg(i);
  }
  return {};
}

QString notAPresetBackupReason(const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return QStringLiteral("it cannot be read");
  const qint64 size = file.size();
  // An empty file, or one holding a partial record (a size of one and a half records, say), is
  // refused before any byte is read.
  if (size == 0 || size % kPresetRecordSize != 0)
    return QStringLiteral("its size of %1 bytes is not a whole number of %2-byte records").arg(size).arg(kPresetRecordSize);
  const QByteArray bytes = file.readAll();
  for (qsizetype record = 0; record * kPresetRecordSize < bytes.size(); ++record) {
    const qsizetype start = record * kPresetRecordSize;
    // Only each record's tail, from kPresetDataSize to the record's end, is checked; the offset
    // named counts from the start of the file.
    for (qsizetype i = start + kPresetDataSize; i < start + kPresetRecordSize; ++i)
      if (static_cast<unsigned char>(bytes[i]) != 0xFF)
        return QStringLiteral("record %1 holds 0x%2 at offset %3 where a backup holds 0xFF")
            .arg(record)
            .arg(static_cast<unsigned char>(bytes[i]), 2, 16, QLatin1Char('0'))
            .arg(i);
  }
  return {};
}

// Integer division drops a partial record, and a zero size gives 0.
int presetRecordCount(const QString& path) { return int(FileSizeOrZero(path) / kPresetRecordSize); }

bool acceptScriptFile(Maintenance& m, const QString& path) {
  const QString reason = notAScriptReason(path);
  if (reason.isEmpty()) return true;
  refuse(m, QStringLiteral("ERROR: \"%1\" is not a script: %2. Nothing sent.").arg(shownPath(path), reason));
  return false;
}

bool RestorePresetBackup(Maintenance& m, const QString& path) {
  const LongOperation operation("A restore");
  const qint64 size = FileSizeOrZero(path);
  // A missing or short file gets the upload's own size message and the line naming its size.
  if (size < kPresetRecordSize) return UpdatePresetBlock(m, path);
  const QString reason = notAPresetBackupReason(path);
  if (!reason.isEmpty()) {
    refuse(m, QStringLiteral("ERROR: \"%1\" is not a preset backup: %2. Nothing sent.").arg(shownPath(path), reason));
    return false;
  }
  const int count = presetRecordCount(path);
  // For three records, the question names blocks kFirstPresetBlock to kFirstPresetBlock + 2.
  const QString question = QStringLiteral("Restore Presets will overwrite %1 presets (blocks %2 to %3) on the module. Go on?")
                               .arg(count)
                               .arg(kFirstPresetBlock)
                               .arg(kFirstPresetBlock + count - 1);
  // Any answer other than OK cancels before anything is sent.
  if (m.questions().okCancel(question, BoxIcon::Warning) != Answer::Ok) {
    m.addMessage(QStringLiteral("Restore Presets cancelled; nothing sent."));
    return false;
  }
  return UpdatePresetBlock(m, path);
}

}  // namespace zarvox
