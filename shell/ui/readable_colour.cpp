/*
 * Keeps text in a fixed colour readable on whatever ground a widget inherits. luminance and
 * contrastRatio measure a pair of colours. groundForFixedText picks a white or black ground only
 * when a dark ground would leave the text below 4.5:1, and setFixedTextColour puts text and ground
 * into the widget's palette. ColouredCaptionButton paints with an earlier palette of equal colours
 * when it has one, keeping at most kPalettesKept and dropping the oldest first.
 */
#include "shell/ui/readable_colour.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <QWidget>
#include <cmath>

namespace zarvox {
namespace {

constexpr double kReadable = 4.5;
// More than the caption colours a window gives one button.
constexpr qsizetype kPalettesKept = 8;

double luminance(const QColor& c) {
  const auto channel = [](double s) { return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4); };
  const QColor rgb = c.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a) + 0.05;
  const double lb = luminance(b) + 0.05;
  return std::max(la, lb) / std::min(la, lb);
}

QColor groundForFixedText(const QColor& text, const QColor& ground) {
  if (ground.lightness() >= 128 || contrastRatio(text, ground) >= kReadable) return {};
  const QColor white(Qt::white);
  const QColor black(Qt::black);
  // Example: pure red has luminance 0.2126, so it reads 5.25:1 on black and 4.0:1 on white. On a
  // grey 40 ground (lightness 40, contrast 3.7:1) it gets black.
  return contrastRatio(text, white) >= contrastRatio(text, black) ? white : black;
}

void setFixedTextColour(QWidget* widget, const QColor& text, QPalette::ColorRole role) {
  const QPalette::ColorRole groundRole = role == QPalette::ButtonText ? QPalette::Button : QPalette::Window;
  QPalette p = widget->palette();
  // Only Active and Inactive are set, so disabled text keeps the inherited colour.
  for (auto group : {QPalette::Active, QPalette::Inactive}) p.setColor(group, role, text);
  // Judged on the ground the widget inherits, not on one it was given before.
  const QWidget* parent = widget->parentWidget();
  const QColor inherited = (parent ? parent->palette() : QPalette()).color(groundRole);
  const QColor ground = groundForFixedText(text, inherited);
  // A ground given before is taken back; otherwise the role stays inherited.
  if (ground.isValid() || p.isBrushSet(QPalette::Active, groundRole))
    for (auto group : {QPalette::Active, QPalette::Inactive})
      p.setColor(group, groundRole, ground.isValid() ? ground : inherited);
  // Only a Window ground needs the widget to fill its own background, and filling is switched off
  // again once it has no ground of its own.
  if (groundRole == QPalette::Window) widget->setAutoFillBackground(ground.isValid());
  widget->setPalette(p);
}

void ColouredCaptionButton::paintEvent(QPaintEvent*) {
  QStyleOptionButton option;
  initStyleOption(&option);
  const qsizetype same = drawnWith_.indexOf(option.palette);
  if (same >= 0) {
    drawnWith_.move(same, drawnWith_.size() - 1);
    const QPalette::ColorGroup group = option.palette.currentColorGroup();
    option.palette = drawnWith_.constLast();
    // The stored palette's current group may differ from the one this paint asked for, so that
    // group is put back.
    option.palette.setCurrentColorGroup(group);
  } else {
    if (drawnWith_.size() == kPalettesKept) drawnWith_.removeFirst();
    drawnWith_.append(option.palette);
  }
  QStylePainter painter(this);
  painter.drawControl(QStyle::CE_PushButton, option);
}

}  // namespace zarvox
