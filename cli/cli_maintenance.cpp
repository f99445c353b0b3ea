#include "cli/cli_maintenance.h"

#include "maintenance/board_info.h"
#include "shell/folders.h"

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

QString updateFilePath(const QString& file) {
  if (file.contains(u'/') || file.contains(u'\\')) return file;
  return folders().UpdatesFolder + file;
}
