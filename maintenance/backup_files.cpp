/*
 * Helpers shared by the backups: the save dialog question, the replace confirmation and
 * BackupFile. BackupFile writes through QSaveFile, so the target is replaced only at commit. Any
 * failure adds one "ERROR:" line to the panel and to the log, then drops the unfinished file.
 */
#include "maintenance/backup_files.h"

#include "link/base/log.h"
#include "maintenance/maintenance.h"
#include "shell/folders.h"
#include "shell/questions.h"

#include <QFileInfo>

namespace zarvox::backup {

FileQuestion saveQuestion(const QString& title, const QString& filter, const QString& proposedName) {
  FileQuestion question{title, folders().UserFolder, filter, proposedName};
  // The dialog itself will not ask; confirmReplace asks instead.
  question.replaceAskedByCaller = true;
  return question;
}

bool confirmReplace(Maintenance& m, const QString& path) {
  // A path that does not exist needs no question.
  if (!QFileInfo::exists(path)) return true;
  return m.questions().okCancel(QStringLiteral("File exists. Replace?"), BoxIcon::Warning) == Answer::Ok;
}

bool BackupFile::open() {
  // A folder of that name would only be found at the commit.
  if (QFileInfo(file_.fileName()).isDir()) {
    m_.addMessage(QStringLiteral("ERROR: Could not write \"%1\": it is a folder").arg(QFileInfo(file_.fileName()).fileName()));
    return false;
  }
  // fail() reports and returns false, so a failed open still ends as false.
  return file_.open(QIODevice::WriteOnly) || fail();
}

bool BackupFile::commit(const QByteArray& bytes) {
  // A short write counts as a failure just like a failed commit.
  if (file_.write(bytes) != bytes.size() || !file_.commit()) return fail();
  return true;
}

bool BackupFile::fail() {
  const QString line =
      QStringLiteral("ERROR: Could not write \"%1\": %2").arg(QFileInfo(file_.fileName()).fileName(), file_.errorString());
  m_.addMessage(line);
  LogLine(QStringLiteral("### ") + line);
  // Drops the unfinished temporary file, so an existing file stays as it was.
  file_.cancelWriting();
  return false;
}

bool writeWhole(Maintenance& m, const QString& path, const QByteArray& bytes) {
  BackupFile file(m, path);
  return file.open() && file.commit(bytes);
}

}  // namespace zarvox::backup
