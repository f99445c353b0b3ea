#include "editor/ui/on_off_panel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zarvox {

OnOffPanel::OnOffPanel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setAutoFillBackground(true);
  // Over the grid's viewport a child would inherit its Base/Text roles and never show the
  // colours set below.
  setBackgroundRole(QPalette::Window);
  setForegroundRole(QPalette::WindowText);
  setLineWidth(1);
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  setFocusPolicy(Qt::StrongFocus);
  ShowOnOff(false);
}

void OnOffPanel::ShowOnOff(bool on) {
  tag_ = on ? 1 : 0;
  QPalette p = palette();
  p.setColor(QPalette::Window, on ? QColor(0x00FF00) : QColor(0x004000));
  p.setColor(QPalette::WindowText, on ? QColor(0xFFFBF0) : QColor(0x808080));
  setPalette(p);
  setText(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
  setFrameStyle(QFrame::Panel | (on ? QFrame::Sunken : QFrame::Raised));
}

void OnOffPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
  event->accept();
  emit clicked();
}

void OnOffPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier) return QLabel::keyPressEvent(event);
  event->accept();
  if (!event->isAutoRepeat()) emit clicked();
}

// A label draws no focus mark of its own; keyboard users need to see where Space acts.
void OnOffPanel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  QPen pen(palette().color(QPalette::WindowText));
  pen.setStyle(Qt::DotLine);
  painter.setPen(pen);
  painter.drawRect(rect().adjusted(2, 2, -3, -3));
}

}  // namespace zarvox
