#pragma once

#include <QByteArray>
#include <QString>

namespace zarvox {

class Maintenance;

// The panel's file questions and the writing shared by the backups.
namespace backup {

// "File exists. Replace?" when `path` exists; true to go on.
bool confirmReplace(Maintenance& m, const QString& path);

// Writes `bytes` through a save file, so an existing file is only replaced by a complete
// one. On failure adds an "ERROR: " line naming the file and gives false.
bool writeWhole(Maintenance& m, const QString& path, const QByteArray& bytes);

}  // namespace backup
}  // namespace zarvox
