#pragma once

#include <QString>

namespace zarvox {

// Where the program's files are; every folder ends with a separator. The program folder
// and the description files are only read. The user's own files (backups, update files,
// scripts, the DSP updater) live in one user folder, made when something is first saved
// there, never at start.
struct Folders {
  QString ProgramFolder;
  QString UpdatesFolder;      // update files with their default names
  QString ScriptsFolder;      // configuration scripts
  QString EditorFilesFolder;  // description files and help texts
  QString UserFolder;         // the user's backups; the others lie in or beside it
  QString DreamDfuPath;       // the external DSP updater
};

// The external DSP updater's file name on this platform: "DreamDFU.exe" on Windows,
// "DreamDFU" elsewhere.
QString dreamDfuFileName();

// The user folder of an installed program: "Zarvox5" in the documents folder.
QString defaultUserFolder();

// True for a program built in a build tree (a CMakeCache.txt in its folder or up to three
// folders above): there everything stays beside the program, as the developer expects.
bool isBuildTree(const QString& programFolder);

// The layout for a program in `programFolder`. In a writable build tree the folders lie
// beside the program ("updates/", "scripts/", "user/"); anywhere else in `userFolder`
// ("updates/", "scripts/" in it, backups in it).
Folders computeFolders(const QString& programFolder, const QString& userFolder = defaultUserFolder());

// The running program's layout: computed from the program file's folder on first use.
Folders& folders();

// Makes `folder` before a file is saved in it when it is the user folder or lies in it;
// other folders are the user's choice and are left alone.
void makeUserFolderFor(const QString& folder);

}  // namespace zarvox
