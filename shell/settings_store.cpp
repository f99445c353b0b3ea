#include "shell/settings_store.h"

#include "link/base/log.h"

#include <QStringList>

namespace zarvox {

std::unique_ptr<QSettings> openSettingsStore() {
  // The native format is the registry on Windows and an INI file per user elsewhere; the
  // link reads "SerialPorts" and "MidiApi" from the same place.
  auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Meridane"),
                                              QStringLiteral("Zarvox5_Editor"));
  if (settings->status() == QSettings::FormatError)
    LogLine(QStringLiteral("### WARNING: The settings file %1 could not be read; windows open at their design places.")
                .arg(settings->fileName()));
  return settings;
}

std::optional<int> readIntSetting(const QSettings& settings, const QString& name) {
  if (!settings.contains(name)) return std::nullopt;
  const QVariant value = settings.value(name);
  bool ok = false;
  const int number = value.typeId() == QMetaType::Int ? value.toInt(&ok) : value.toString().trimmed().toInt(&ok);
  if (ok) return number;
  const QString shown = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
  LogLine(QStringLiteral("# WARNING: Setting %1 holds \"%2\", not a whole number; it is left out.").arg(name, shown));
  return std::nullopt;
}

std::optional<QString> readTextSetting(const QSettings& settings, const QString& name) {
  if (!settings.contains(name)) return std::nullopt;
  const QVariant value = settings.value(name);
  // An unquoted comma in a hand-edited file makes a list of the text.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QStringLiteral(", "));
  return value.toString();
}

}  // namespace zarvox
