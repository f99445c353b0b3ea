#pragma once

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace zarvox::test {

// A settings store of the test's own in a fresh folder, empty until written.
class TempSettings {
public:
  TempSettings() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path()); }

  QString filePath() const { return dir_.filePath(QStringLiteral("Meridane/Zarvox5_Editor.conf")); }

  // Puts `bytes` in place of the settings file, as a user's editor or a broken disk would.
  void writeFile(const QByteArray& bytes) const {
    QDir().mkpath(dir_.filePath(QStringLiteral("Meridane")));
    QFile file(filePath());
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  }

private:
  QTemporaryDir dir_;
};

}  // namespace zarvox::test
