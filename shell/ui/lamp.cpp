/*
 * A bold, sunken, centred label whose background colour marks it lit or dark. Each change of
 * colour, caption or spoken name recomputes the accessible name and description.
 */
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

// Lit when any channel exceeds 0x80: 0xFF0000 is lit, while 0x004000 is dark.
bool Lamp::isLit() const { return qRed(colour_) > 0x80 || qGreen(colour_) > 0x80 || qBlue(colour_) > 0x80; }

void Lamp::setColour(QRgb colour) {
  // The alpha byte is dropped, so colour() returns plain RGB.
  colour_ = colour & 0xFFFFFF;
  const QColor fill = QColor::fromRgb(colour_);
  QPalette p = palette();
  p.setColor(QPalette::Window, fill);
  // Lit: a caption that reads on the bright fill. Dark: a dim caption in the fill's own
  // hue, so the lamp looks off and its caption can still be made out.
  QColor caption = fill.lightness() > 100 ? QColor(Qt::black) : QColor(Qt::white);
  // Each channel is doubled and raised by 0x20, capped at 0x70. A dark 0x004000 gives a caption of
  // 0x20, 0x70, 0x20.
  if (!isLit())
    caption = QColor::fromRgb(qMin(qRed(colour_) * 2 + 0x20, 0x70), qMin(qGreen(colour_) * 2 + 0x20, 0x70),
                              qMin(qBlue(colour_) * 2 + 0x20, 0x70));
  p.setColor(QPalette::WindowText, caption);
  setPalette(p);
  updateSpokenText();
}

void Lamp::setCaption(const QString& caption) {
  setText(caption);
  updateSpokenText();
}

void Lamp::setFixedSizeFor(QSize design, const QStringList& captions) {
  const QFontMetrics m(font());
  const int frame = 2 * frameWidth();
  int width = design.width();
  // The widest caption plus both frame edges and 8 pixels of room, never narrower than the design.
  for (const QString& caption : captions) width = std::max(width, m.horizontalAdvance(caption) + frame + 8);
  setFixedSize(width, std::max(design.height(), m.height() + frame + 4));
}

void Lamp::setSpokenName(const QString& name, const QString& darkWords) {
  name_ = name;
  darkWords_ = darkWords;
  updateSpokenText();
}

void Lamp::updateSpokenText() {
  const bool lit = isLit();
  QString spoken = lit || darkWords_.isEmpty() ? text() : darkWords_;
  if (!lit && darkWords_.isEmpty()) spoken += QStringLiteral(" (off)");
  const QString accessible = name_.isEmpty() ? spoken : name_ + QStringLiteral(": ") + spoken;
  // Set only when the text changes, so an unchanged lamp sets nothing.
  if (accessibleName() != accessible) setAccessibleName(accessible);
  const QString state = lit ? QStringLiteral("lit") : QStringLiteral("dark");
  if (accessibleDescription() != state) setAccessibleDescription(state);
}

}  // namespace zarvox
