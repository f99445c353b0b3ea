#include "shell/ui/window_place.h"

#include "link/base/log.h"
#include "shell/settings_store.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace zarvox {
namespace {

bool onSomeScreen(const QRect& place) {
  const auto screens = QGuiApplication::screens();
  // Without screens nothing can be judged; keep what the user had.
  if (screens.isEmpty()) return true;
  for (const QScreen* screen : screens)
    if (screen->availableGeometry().intersects(place)) return true;
  return false;
}

}  // namespace

WindowPlace readWindowPlace(const QSettings& settings, const WindowPlaceNames& names, const WindowPlace& design) {
  WindowPlace place = design;
  if (auto top = readIntSetting(settings, names.top)) place.topLeft.setY(*top);
  if (auto left = readIntSetting(settings, names.left)) place.topLeft.setX(*left);
  if (auto height = readIntSetting(settings, names.height)) place.size.setHeight(*height);
  if (!names.width.isEmpty())
    if (auto width = readIntSetting(settings, names.width)) place.size.setWidth(*width);
  if (!onSomeScreen(QRect(place.topLeft, place.size))) {
    LogLine(QStringLiteral("# Window place %1,%2 lies outside every screen; the window opens at %3,%4.")
                .arg(place.topLeft.x())
                .arg(place.topLeft.y())
                .arg(design.topLeft.x())
                .arg(design.topLeft.y()));
    place.topLeft = design.topLeft;
  }
  return place;
}

void restoreWindowPlace(QWidget& window, const QSettings& settings, const WindowPlaceNames& names,
                        const WindowPlace& design) {
  const WindowPlace place = readWindowPlace(settings, names, design);
  window.resize(place.size);
  window.move(place.topLeft);
}

void saveWindowPlace(const QWidget& window, QSettings& settings, const WindowPlaceNames& names) {
  settings.setValue(names.top, window.pos().y());
  settings.setValue(names.left, window.pos().x());
  settings.setValue(names.height, window.height());
  if (!names.width.isEmpty()) settings.setValue(names.width, window.width());
}

}  // namespace zarvox
