#include "maintenance/backup_files.h"

#include "maintenance/maintenance.h"
#include "shell/questions.h"

#include <QFileInfo>
#include <QSaveFile>

namespace zarvox::backup {

bool confirmReplace(Maintenance& m, const QString& path) {
  if (!QFileInfo::exists(path)) return true;
  return m.questions().okCancel(QStringLiteral("File exists. Replace?"), BoxIcon::Warning) == Answer::Ok;
}

bool writeWhole(Maintenance& m, const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
  if (!ok) {
    m.addMessage(QStringLiteral("ERROR: Could not write \"%1\": %2").arg(QFileInfo(path).fileName(), file.errorString()));
    file.cancelWriting();
  }
  return ok;
}

}  // namespace zarvox::backup
