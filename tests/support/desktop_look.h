#pragma once

#include "shell/ui/readable_colour.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QStyle>
#include <QStyleFactory>
#include <map>

namespace zarvox::test {

// The dark palette a desktop's dark theme gives a Fusion-styled program.
inline QPalette darkFusionPalette() {
  const QColor window(53, 53, 53), base(42, 42, 42), light(Qt::white), grey(127, 127, 127);
  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, light);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
  p.setColor(QPalette::ToolTipBase, window);
  p.setColor(QPalette::ToolTipText, light);
  p.setColor(QPalette::Text, light);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, light);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Link, QColor(42, 130, 218));
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, light);
  p.setColor(QPalette::PlaceholderText, grey);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
    p.setColor(QPalette::Disabled, role, grey);
  return p;
}

// The desktop's look for windows made after the call: Fusion, a palette, a font size
// (0 keeps the font). The previous look comes back when the object ends.
class DesktopLook {
public:
  DesktopLook(const QPalette& palette, qreal pointSize = 0)
      : style_(QApplication::style()->name()), palette_(QApplication::palette()), font_(QApplication::font()) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(palette);
    if (pointSize > 0) {
      QFont font = font_;
      font.setPointSizeF(pointSize);
      QApplication::setFont(font);
    }
  }
  ~DesktopLook() {
    QApplication::setStyle(QStyleFactory::create(style_));
    QApplication::setPalette(palette_);
    QApplication::setFont(font_);
  }
  DesktopLook(const DesktopLook&) = delete;
  DesktopLook& operator=(const DesktopLook&) = delete;

private:
  QString style_;
  QPalette palette_;
  QFont font_;
};

// The contrast of what is written in `area` of a picture: its commonest colour is the
// ground, the colour farthest from it the text (anti-aliased edges lie between the two).
inline double textContrast(const QImage& image, const QRect& area) {
  std::map<QRgb, int> counts;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
  QRgb ground = 0;
  int most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) most = n, ground = colour;
  double best = 1;
  for (const auto& [colour, n] : counts) best = std::max(best, contrastRatio(QColor::fromRgb(colour), QColor::fromRgb(ground)));
  return best;
}

}  // namespace zarvox::test
