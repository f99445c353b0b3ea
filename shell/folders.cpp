#include "shell/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace zarvox {
namespace {

QString withSeparator(const QString& folder) {
  QString path = QDir::fromNativeSeparators(folder);
  if (!path.endsWith(u'/')) path += u'/';
  return path;
}

// Creating a file is the only check that holds for read-only mounts, ACLs and the
// superuser alike; an access() test says yes to root on a folder nobody may change.
bool canCreateFilesIn(const QString& folder) {
  QTemporaryFile probe(folder + QStringLiteral("zarvox5-write-probe-XXXXXX"));
  return probe.open();
}

}  // namespace

QString dreamDfuFileName() {
#ifdef Q_OS_WIN
  return QStringLiteral("DreamDFU.exe");
#else
  return QStringLiteral("DreamDFU");
#endif
}

QString defaultUserFolder() {
  // Backups and update files are documents the user copies in and out by hand: a folder
  // in plain sight, where earlier versions already put the backups.
  return withSeparator(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)) + QStringLiteral("Zarvox5/");
}

bool isBuildTree(const QString& programFolder) {
  QDir dir(programFolder);
  for (int up = 0; up <= 3; ++up) {
    if (QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt")))) return true;
    if (!dir.cdUp()) return false;
  }
  return false;
}

Folders computeFolders(const QString& programFolder, const QString& userFolder) {
  Folders f;
  f.ProgramFolder = withSeparator(programFolder);
  f.EditorFilesFolder = f.ProgramFolder + QStringLiteral("editor_files/");
  // Installed, the files lie in ../share/zarvox5 from the bin folder; beside the program wins.
  const QString installed = QDir::cleanPath(f.ProgramFolder + QStringLiteral("../share/zarvox5"));
  if (!QDir(f.EditorFilesFolder).exists() && QDir(installed).exists()) f.EditorFilesFolder = withSeparator(installed);
  const QString updater = dreamDfuFileName();
  if (isBuildTree(f.ProgramFolder) && canCreateFilesIn(f.ProgramFolder)) {
    f.UpdatesFolder = f.ProgramFolder + QStringLiteral("updates/");
    f.ScriptsFolder = f.ProgramFolder + QStringLiteral("scripts/");
    f.UserFolder = f.ProgramFolder + QStringLiteral("user/");
    f.DreamDfuPath = f.ProgramFolder + updater;
    return f;
  }
  f.UserFolder = withSeparator(userFolder);
  f.UpdatesFolder = f.UserFolder + QStringLiteral("updates/");
  f.ScriptsFolder = f.UserFolder + QStringLiteral("scripts/");
  f.DreamDfuPath = f.UserFolder + updater;
  return f;
}

Folders& folders() {
  static Folders running = computeFolders(QCoreApplication::applicationDirPath());
  return running;
}

void makeUserFolderFor(const QString& folder) {
  if (folder.isEmpty()) return;
  const QString user = QDir::cleanPath(folders().UserFolder);
  const QString wanted = QDir::cleanPath(folder);
  if (wanted == user || wanted.startsWith(user + u'/')) QDir().mkpath(wanted);
}

}  // namespace zarvox
