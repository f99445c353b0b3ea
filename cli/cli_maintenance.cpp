#include "cli/cli_maintenance.h"

#include "maintenance/board_info.h"
#include "shell/folders.h"

#include <QDir>
#include <QFileInfo>

using namespace zarvox;

CliOptions& cliOptions() {
  static CliOptions options;
  return options;
}

bool CliMaintenance::readBoardQuietly() {
  m_.setOutput(nullptr);
  const bool ok = ReadBoardInfo(m_);
  m_.setOutput(&output_);
  m_.newUserName = m_.fields.currentUserName;
  return ok;
}

UpdateFile findUpdateFile(const QString& file) {
  UpdateFile found;
  QStringList looked;
  // A path with a folder is the user's, from the current folder; a bare name is looked for
  // there first, then in the updates folder.
  const bool bare = !file.contains(u'/') && !file.contains(u'\\');
  QStringList candidates{QFileInfo(file).absoluteFilePath()};
  if (bare) {
    if (cliOptions().updatesGiven) candidates.clear();
    candidates << QDir::cleanPath(folders().UpdatesFolder + file);
  }
  for (const QString& path : candidates) {
    if (QFileInfo(path).isFile()) {
      found.path = path;
      return found;
    }
    looked << path;
  }
  found.problem = QStringLiteral("no file %1: looked for %2").arg(file, looked.join(QStringLiteral(" and ")));
  return found;
}
