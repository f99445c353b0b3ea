/*
 * Wraps another Questions so that its open dialog, when given no folder, starts where the last
 * opened file was.
 */
#include "maintenance/ui/panel_questions.h"

#include <QFileInfo>

namespace zarvox {

QString PanelQuestions::openFile(const FileQuestion& question) {
  FileQuestion asked = question;
  if (asked.folder.isEmpty()) asked.folder = lastOpenFolder_;
  const QString path = inner_.openFile(asked);
  if (!path.isEmpty()) lastOpenFolder_ = QFileInfo(path).absolutePath() + u'/';
  return path;
}

}  // namespace zarvox
