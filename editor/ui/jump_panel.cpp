/*
 * Builds the jump column from kJumpSections: a bold heading for each section and a fixed-height
 * button for each jump. Every button carries its jump's tag as a dynamic property. A click emits
 * jumpClicked with the button, and receivers read the tag back through tagOf. The two activity
 * labels share a row with the buttons picked by tag 11 and by the caption "PHR Setup".
 * VerticalLabel draws the rotated title; inside a scroll area it centres the text on the part the
 * viewport shows and repaints when that viewport is resized.
 */
#include "editor/ui/jump_panel.h"

#include "editor/jump_sections.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace zarvox {
namespace {

// The property name must be the same in setProperty and tagOf.
constexpr char kTagProperty[] = "jumpTag";
constexpr int kButtonHeight = 18;

QLabel* activeLabel(const char* objectName, const QString& accessibleName, QWidget* parent) {
  // The text stays "Active: ?" until something else sets it.
  auto* label = new QLabel(QStringLiteral("Active: ?"), parent);
  label->setObjectName(QLatin1String(objectName));
  label->setAccessibleName(accessibleName);
  return label;
}

}  // namespace

JumpPanel::JumpPanel(QWidget* parent) : QWidget(parent) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(4);
  auto* title = new VerticalLabel(QStringLiteral("Jump to Parameters in Table"), this);
  title->setAccessibleName(title->text());
  outer->addWidget(title);
  auto* column = new QVBoxLayout;
  column->setSpacing(1);
  outer->addLayout(column);

  vibratoActiveLabel = activeLabel("vibratoActiveLabel", QStringLiteral("Scanner vibrato activity"), this);
  phrActiveLabel = activeLabel("phrActiveLabel", QStringLiteral("PHR activity"), this);

  for (const JumpSection& section : kJumpSections) {
    auto* heading = new QLabel(QLatin1String(section.heading), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAccessibleName(heading->text());
    headings.append(heading);
    column->addSpacing(3);
    column->addWidget(heading);
    for (const JumpButton& jump : section.jumps) {
      auto* button = new QPushButton(QLatin1String(jump.caption), this);
      button->setAccessibleName(button->text());
      button->setToolTip(QStringLiteral("Will jump in table to this section"));
      button->setStatusTip(button->toolTip());
      button->setProperty(kTagProperty, jump.tag);
      // The design's size, or what the caption needs at a larger font.
      button->setFixedHeight(std::max(kButtonHeight, button->fontMetrics().height() + 4));
      // At least 140 wide, or wider if the caption needs it.
      button->setMinimumWidth(std::max(140, button->sizeHint().width()));
      // The signal carries the button, not its tag; receivers use tagOf.
      connect(button, &QPushButton::clicked, this, [this, button] { emit jumpClicked(button); });
      // Watched for focus-in, so a button reached by Tab is scrolled into view.
      button->installEventFilter(this);
      buttons.append(button);
      // A button with a label beside it goes into its own row layout; every other button goes
      // straight into the column.
      QLabel* beside = jump.tag == 11                                              ? vibratoActiveLabel
                       : QLatin1String(jump.caption) == QLatin1String("PHR Setup") ? phrActiveLabel
                                                                                   : nullptr;
      if (!beside) {
        column->addWidget(button);
        continue;
      }
      auto* row = new QHBoxLayout;
      row->addWidget(button);
      row->addWidget(beside);
      column->addLayout(row);
    }
  }
  // The stretch keeps the buttons packed at the top when the panel is taller than they need.
  column->addStretch(1);
}

// Tab from outside the panel lands on a button the scroll area around it may not show.
bool JumpPanel::eventFilter(QObject* watched, QEvent* event) {
  // Walks up to the nearest enclosing QScrollArea and scrolls the focused button into view with no
  // margin. The event is never consumed.
  if (event->type() == QEvent::FocusIn)
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(p)) {
        area->ensureWidgetVisible(static_cast<QWidget*>(watched), 0, 0);
        break;
      }
  return QWidget::eventFilter(watched, event);
}

// A button without the property reads as 0.
int JumpPanel::tagOf(const QPushButton* button) { return button->property(kTagProperty).toInt(); }

// Returns the first button whose text is exactly `caption`, or nullptr if none matches.
QPushButton* JumpPanel::button(const QString& caption) const {
  for (QPushButton* b : buttons)
    if (b->text() == caption) return b;
  return nullptr;
}

VerticalLabel::VerticalLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
}

QSize VerticalLabel::sizeHint() const {
  const QFontMetrics m(font());
  // The axes are swapped because the text is rotated: the width is one line height plus 4, and the
  // height is the text's advance plus 8.
  return {m.height() + 4, m.horizontalAdvance(text_) + 8};
}

QWidget* VerticalLabel::scrollViewport() const {
  for (QWidget* p = parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) return area->viewport();
  return nullptr;
}

QRect VerticalLabel::textArea() const {
  const QWidget* viewport = scrollViewport();
  // Inside a scroll area, the text area is the viewport's height, but never less than the size
  // hint and never more than the label. For example, a label 900 high with a 400-high viewport and
  // a hint of 200 gives an area 400 high. Outside a scroll area, the whole height is used.
  const int shown = viewport ? std::max(sizeHint().height(), viewport->height()) : height();
  return {0, 0, width(), std::min(height(), shown)};
}

void VerticalLabel::showEvent(QShowEvent* event) {
  QWidget* viewport = scrollViewport();
  // The viewport is looked up again on every show, so the filter moves along if the label has been
  // reparented. The QPointer becomes null if the old viewport is destroyed.
  if (viewport != watchedViewport_) {
    if (watchedViewport_) watchedViewport_->removeEventFilter(this);
    watchedViewport_ = viewport;
    if (viewport) viewport->installEventFilter(this);
  }
  QWidget::showEvent(event);
}

// A taller or shorter window moves the text with the part the area shows.
bool VerticalLabel::eventFilter(QObject* watched, QEvent* event) {
  // The viewport's height feeds textArea, so the text is repainted when the viewport is resized.
  if (watched == watchedViewport_ && event->type() == QEvent::Resize) update();
  return QWidget::eventFilter(watched, event);
}

void VerticalLabel::paintEvent(QPaintEvent*) {
  const QRect area = textArea();
  QPainter painter(this);
  // Moves the origin to the bottom of the area and turns the x axis to run upward, so the text is
  // centred along the area. With an area 400 high, the centre of the text falls at y = 200.
  painter.translate(0, area.bottom() + 1);
  painter.rotate(-90);
  painter.drawText(QRect(0, 0, area.height(), width()), Qt::AlignCenter, text_);
}

}  // namespace zarvox
