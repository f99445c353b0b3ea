#pragma once

#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

namespace zarvox {

// The per-user settings: organisation "Meridane", application "Zarvox5_Editor" (the
// registry key SOFTWARE\Meridane\Zarvox5_Editor on Windows, an INI file per user here).
std::unique_ptr<QSettings> openSettingsStore();

// An integer value when it exists and reads as one; a garbage value counts as absent.
std::optional<int> readIntSetting(const QSettings& settings, const QString& name);
// A text value when it exists.
std::optional<QString> readTextSetting(const QSettings& settings, const QString& name);

}  // namespace zarvox
