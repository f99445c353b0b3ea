#pragma once

#include <QString>

namespace zarvox {

// The folder layout beside the program file; every folder ends with a separator.
struct Folders {
  QString ProgramFolder;
  QString UpdatesFolder;      // update files with their default names
  QString ScriptsFolder;      // configuration scripts
  QString EditorFilesFolder;  // description files and help texts
  QString UserFolder;         // the user's backups
  QString DreamDfuPath;       // the external DSP updater
};

// The external DSP updater's file name on this platform: "DreamDFU.exe" on Windows,
// "DreamDFU" elsewhere.
QString dreamDfuFileName();

// The layout for a program in `programFolder`. When that folder is not writable (an
// installed program), the user folder is the documents folder's "Zarvox5" instead, so
// that backups never fail for that reason.
Folders computeFolders(const QString& programFolder);

// The running program's layout: computed from the program file's folder on first use.
Folders& folders();

}  // namespace zarvox
