#pragma once

#include "shell/questions.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace zarvox {

class Maintenance;

// The panel's file questions and the writing shared by the backups.
namespace backup {

// A backup file to save in the user's folder; the dialog leaves the replace question to
// confirmReplace.
FileQuestion saveQuestion(const QString& title, const QString& filter, const QString& proposedName);
// "File exists. Replace?" when `path` exists; true to go on.
bool confirmReplace(Maintenance& m, const QString& path);

// A backup file that replaces an existing one only once it is complete: opened before
// the module is read, so a path that cannot be written fails before any reading, and
// committed at the end. Dropped without commit(), it leaves the folder as it was.
class BackupFile {
public:
  BackupFile(Maintenance& m, const QString& path) : m_(m), file_(path) {}
  // On failure adds an "ERROR: " line naming the file.
  bool open();
  bool commit(const QByteArray& bytes);

private:
  bool fail();

  Maintenance& m_;
  QSaveFile file_;
};

// Opens, writes and commits in one step.
bool writeWhole(Maintenance& m, const QString& path, const QByteArray& bytes);

}  // namespace backup
}  // namespace zarvox
