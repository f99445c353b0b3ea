/*
 * Stores and restores a top-level window's place in QSettings. readWindowPlace starts from the
 * design place and overlays each stored value that reads as a number; if the result touches no
 * screen, it falls back to the design position. restoreWindowPlace applies that place, fitOnScreen
 * pulls a window with its frame onto the free area of its screen, and saveWindowPlace writes the
 * current place under the same names.
 */
#include "shell/ui/window_place.h"

#include "link/base/log.h"
#include "shell/settings_store.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QWidget>
#include <algorithm>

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
    // Only the position falls back; a stored size is kept.
    place.topLeft = design.topLeft;
  }
  return place;
}

void restoreWindowPlace(QWidget& window, const QSettings& settings, const WindowPlaceNames& names, const WindowPlace& design) {
  const WindowPlace place = readWindowPlace(settings, names, design);
  window.resize(place.size);
  window.move(place.topLeft);
}

void fitOnScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::screenAt(window.pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // The window manager's frame is known only once the window is mapped: allow a title bar
  // and thin borders until then.
  const QMargins frame = window.isVisible() && window.frameGeometry() != window.geometry()
                             ? QMargins(window.geometry().left() - window.frameGeometry().left(),
                                        window.geometry().top() - window.frameGeometry().top(),
                                        window.frameGeometry().right() - window.geometry().right(),
                                        window.frameGeometry().bottom() - window.geometry().bottom())
                             : QMargins(4, window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4, 4, 4);
  const QRect free = screen->availableGeometry();
  QRect outer(window.pos(), window.size().grownBy(frame));
  if (free.contains(outer)) return;
  // The size is capped at the free area but never goes below the minimum plus frame, so a large
  // minimum can still overflow the screen.
  outer.setSize(outer.size().boundedTo(free.size()).expandedTo(window.minimumSize().grownBy(frame)));
  // The upper bound is held at or above the lower one because std::clamp needs lo <= hi. Example:
  // with a free area of 0..1919, a 2000-wide window gets bounds 0 and 0 and sits at the left edge,
  // while an 800-wide window at 1500 moves to 1120.
  outer.moveLeft(std::clamp(outer.left(), free.left(), std::max(free.left(), free.right() + 1 - outer.width())));
  outer.moveTop(std::clamp(outer.top(), free.top(), std::max(free.top(), free.bottom() + 1 - outer.height())));
  window.move(outer.topLeft());
  window.resize(outer.size().shrunkBy(frame));
}

void saveWindowPlace(const QWidget& window, QSettings& settings, const WindowPlaceNames& names) {
  settings.setValue(names.top, window.pos().y());
  settings.setValue(names.left, window.pos().x());
  settings.setValue(names.height, window.height());
  if (!names.width.isEmpty()) settings.setValue(names.width, window.width());
}

}  // namespace zarvox
