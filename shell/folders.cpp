#include "shell/folders.h"

#include <QCoreApplication>
#include <QDir>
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

Folders computeFolders(const QString& programFolder) {
  Folders f;
  f.ProgramFolder = withSeparator(programFolder);
  f.UpdatesFolder = f.ProgramFolder + QStringLiteral("updates/");
  f.ScriptsFolder = f.ProgramFolder + QStringLiteral("scripts/");
  f.EditorFilesFolder = f.ProgramFolder + QStringLiteral("editor_files/");
  // Installed, the files lie in ../share/zarvox5 from the bin folder; beside the program wins.
  const QString installed = QDir::cleanPath(f.ProgramFolder + QStringLiteral("../share/zarvox5"));
  if (!QDir(f.EditorFilesFolder).exists() && QDir(installed).exists()) f.EditorFilesFolder = withSeparator(installed);
  f.DreamDfuPath = f.ProgramFolder + dreamDfuFileName();
  if (canCreateFilesIn(f.ProgramFolder)) {
    f.UserFolder = f.ProgramFolder + QStringLiteral("user/");
  } else {
    f.UserFolder = withSeparator(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)) +
                   QStringLiteral("Zarvox5/");
    // Ours alone, in the user's documents: made here, or the first backup has nowhere to go.
    QDir().mkpath(f.UserFolder);
  }
  return f;
}

Folders& folders() {
  static Folders running = computeFolders(QCoreApplication::applicationDirPath());
  return running;
}

}  // namespace zarvox
