#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

class QSettings;
class QWidget;

namespace zarvox {

// The settings that keep a window's place; an empty width name keeps the design width.
// Top and left are the outer position; height and width the size of the window's
// content, which is known before the window manager adds a frame.
struct WindowPlaceNames {
  QString top;
  QString left;
  QString height;
  QString width;
};

struct WindowPlace {
  QPoint topLeft;  // x = left, y = top
  QSize size;      // content size
};

// The stored place where values exist and read as numbers, the design place elsewhere.
// A stored place that lies entirely outside every screen falls back to the design
// position, so a window is never lost after a monitor went away.
WindowPlace readWindowPlace(const QSettings& settings, const WindowPlaceNames& names, const WindowPlace& design);

// Puts `window` at the place read as above.
void restoreWindowPlace(QWidget& window, const QSettings& settings, const WindowPlaceNames& names, const WindowPlace& design);
// Moves `window`, and shrinks it where it must (never below its minimum), so that it lies
// with a title bar on the free area of its screen; a window that fits stays as it is.
void fitOnScreen(QWidget& window);
// Writes the window's current place under `names`.
void saveWindowPlace(const QWidget& window, QSettings& settings, const WindowPlaceNames& names);

}  // namespace zarvox
