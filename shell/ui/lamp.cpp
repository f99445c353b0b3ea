#include "shell/ui/lamp.h"

namespace zarvox {

Lamp::Lamp(const QString& caption, QRgb colour, QWidget* parent) : QLabel(caption, parent) {
  setAlignment(Qt::AlignCenter);
  setAutoFillBackground(true);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  setColour(colour);
}

void Lamp::setColour(QRgb colour) {
  colour_ = colour & 0xFFFFFF;
  const QColor fill = QColor::fromRgb(colour_);
  QPalette p = palette();
  p.setColor(QPalette::Window, fill);
  // The caption stays readable on a dark and on a lit lamp.
  p.setColor(QPalette::WindowText, fill.lightness() > 100 ? Qt::black : Qt::white);
  setPalette(p);
}

}  // namespace zarvox
