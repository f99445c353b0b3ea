/*
 * Paints each grid cell by picking one of three ways: the default painting, paintText or paintBar.
 * paint reads the row's item from the table, the group and selected row from the selection, the
 * marked-row set and the optional live marks, and goes through its cases in a fixed order; the
 * first case that applies decides how the cell is painted. paintText lets the style clear the
 * cell, selection included, and then lays an optional ground, the live mark and the text over it.
 * paintBar draws a track row's name twice, clipped, so that it reads both over the bar and beside
 * it.
 */
#include "editor/ui/param_grid_delegate.h"

#include "editor/group_selection.h"
#include "editor/param_table.h"
#include "editor/row_store_color.h"
#include "editor/ui/live_marks.h"
#include "shell/ui/readable_colour.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace zarvox {
namespace {

// Painted text starts this far right of and below the cell's top-left corner.
constexpr QPoint kTextOffset(2, 1);

}  // namespace

// A base of lightness 128 or more counts as a light palette and gets the fixed mark.
QColor ParamGridDelegate::liveMarkColour(const QPalette& palette) {
  if (palette.color(QPalette::Base).lightness() >= 128) return QColor(kLiveMark);
  // A darker yellow on a dark ground, so that light text over it stays readable.
  const QColor base = palette.color(QPalette::Base), mark(kLiveMark);
  // Each channel moves 40% of the way from the base towards the mark. On a black base, a mark
  // channel of 1.0 becomes 0.4.
  constexpr float kShare = 0.4f;
  return QColor::fromRgbF(base.redF() + (mark.redF() - base.redF()) * kShare,
                          base.greenF() + (mark.greenF() - base.greenF()) * kShare,
                          base.blueF() + (mark.blueF() - base.blueF()) * kShare);
}

ParamGridDelegate::ParamGridDelegate(const ParamTable& table, const GroupSelection& selection, QObject* parent)
    : QStyledItemDelegate(parent), table_(table), selection_(selection) {}

QRect ParamGridDelegate::barRect(const QRect& cell, int scaledValue) {
  const QRect inner = cell.adjusted(1, 3, -1, -3);
  // A value outside 0..max (set by hand, or negative) still draws inside the cell.
  const int width = std::clamp(int(int64_t{inner.width()} * scaledValue / 101), 0, inner.width());
  return {inner.left(), inner.top(), width, inner.height()};
}

void ParamGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int row = index.row();
  const int column = index.column();
  const t_sg_item item = table_.rowItem(row);
  // Headers in the palette's text colour: black on a light palette, light on a dark one.
  const QColor headerText = option.palette.color(QPalette::Text);
  const QColor black(Qt::black);

  // Row 0 and every header row are drawn the same way. Number and name are bold in the palette's
  // text colour, the value cell is blank, and the other columns keep the default look.
  if (row == 0 || item.row_type == save_header) {
    if (column <= ParamTable::ColName) return paintText(painter, option, index, index.data().toString(), headerText, true);
    if (column == ParamTable::ColValue) return paintText(painter, option, index, QString(), headerText, true);
    return QStyledItemDelegate::paint(painter, option, index);
  }
  // This case comes before the group colouring, so a marked row's number keeps its amber ground
  // even inside the selected group.
  if (column == ParamTable::ColNumber && marked_.contains(row)) {
    painter->fillRect(option.rect, QColor(kMarked));
    painter->save();
    QFont font = option.font;
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(black);
    painter->drawText(option.rect.adjusted(kTextOffset.x(), kTextOffset.y(), 0, 0),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data().toString());
    painter->restore();
    return;
  }
  if (column == ParamTable::ColNumber) {
    const int first = selection_.GroupFirstRow();
    const int last = selection_.GroupLastRow();
    // Numbers are coloured only when the group spans more than one row.
    if (first != last && row >= first && row <= last)
      return paintText(painter, option, index, index.data().toString(), QColor(kGroupNumber), false);
    return QStyledItemDelegate::paint(painter, option, index);
  }
  if (column == ParamTable::ColName) {
    if (item.edit_type == et_track) return paintBar(painter, option, index, item.scaled_value);
    return QStyledItemDelegate::paint(painter, option, index);
  }
  // The live strength is 0 for every column but the value, and also when no live marks are set. A
  // strength of 0 draws no mark.
  const double live = column == ParamTable::ColValue && live_ ? live_->strength(row) : 0.0;
  // The grey for a value the module has not given wins over the store colour, but the live mark is
  // still laid under it.
  if (column == ParamTable::ColValue && !table_.valueFromModule(row))
    return paintText(painter, option, index, index.data().toString(), QColor(kNotFromModule), false, live);
  if (item.row_type == save_none)
    return paintText(painter, option, index, index.data().toString(), QColor(kStoredNowhere), false, live);
  // The selected row's value skips the store colour and falls through to the cases below, so the
  // selection's own colours apply to it.
  if (column == ParamTable::ColValue && row != selection_.SelectedRow()) {
    const QColor colour = QColor::fromRgb(RowStoreColor(table_, row).colour);
    return paintText(painter, option, index, index.data().toString(), colour, true, live);
  }
  if (live > 0.0) {
    // The selected row's light text would vanish on the yellow while the mark is strong.
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // On the selected row, a strength of 0.3 keeps the highlighted text colour. A strength of 0.7
    // switches to the plain text colour, which reads on the strong yellow.
    const QColor text = option.palette.color(selected && live < 0.5 ? QPalette::HighlightedText : QPalette::Text);
    return paintText(painter, option, index, index.data().toString(), text, false, live);
  }
  QStyledItemDelegate::paint(painter, option, index);
}

void ParamGridDelegate::paintText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                  const QString& text, const QColor& colour, bool bold, double live) const {
  // The cell is cleared the way the view would (selection included), then written over.
  QStyleOptionViewItem cleared = option;
  // The option is filled in from the index before its text is cleared, so the style paints the
  // cell's ground and selection but no text of its own.
  initStyleOption(&cleared, index);
  cleared.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &cleared, painter, widget);

  painter->save();
  const bool selected = option.state & QStyle::State_Selected;
  const QColor cellGround = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
  // The text colour and the cell's ground, highlight or base, decide whether an extra ground is
  // needed. An invalid colour means the text reads as it is and no ground is laid.
  if (const QColor ground = groundForFixedText(colour, cellGround); ground.isValid()) painter->fillRect(option.rect, ground);
  if (live > 0.0) {
    QColor mark = liveMarkColour(option.palette);
    // Strengths above 1 are capped at an opaque mark. A smaller strength lets more of the cell
    // show through, which is how the mark fades.
    mark.setAlphaF(float(std::min(live, 1.0)));
    painter->fillRect(option.rect, mark);
  }
  QFont font = option.font;
  font.setBold(bold);
  painter->setFont(font);
  painter->setPen(colour);
  const QRect textRect = option.rect.adjusted(kTextOffset.x(), kTextOffset.y(), 0, 0);
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  painter->restore();
}

void ParamGridDelegate::paintBar(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                 int scaledValue) const {
  painter->save();
  painter->fillRect(option.rect, option.palette.color(QPalette::Button));
  const QRect bar = barRect(option.rect, scaledValue);
  painter->fillRect(bar, QColor(kBar));
  painter->setFont(option.font);
  // Over the light bar the name is black, beside it in the button's text colour, so that
  // it reads on a dark theme too.
  const QRect textRect = option.rect.adjusted(kTextOffset.x(), kTextOffset.y(), 0, 0);
  const QString name = index.data().toString();
  // The passes start from the painter's existing clip, or from the cell when there is none. This
  // way neither pass draws outside what the view allowed.
  const QRegion clip = painter->hasClipping() ? painter->clipRegion() : QRegion(option.rect);
  // First pass: everything but the bar, in the button's text colour.
  painter->setClipRegion(clip.subtracted(bar));
  painter->setPen(option.palette.color(QPalette::ButtonText));
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, name);
  // Second pass: only the bar, in black. Together the two passes cover the name exactly once.
  painter->setClipRegion(clip.intersected(bar));
  painter->setPen(QColor(Qt::black));
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, name);
  painter->restore();
}

}  // namespace zarvox
