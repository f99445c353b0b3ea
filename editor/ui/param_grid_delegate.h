#pragma once

#include <QSet>
#include <QStyledItemDelegate>

namespace zarvox {

class GroupSelection;
class ParamTable;

// Paints over the plain cells: header rows bold, the group's numbers green, a bar graph
// behind the names of track rows, grey cells for rows stored nowhere, and each value
// bold in the colour of where it is stored (but for the selected row). Rows marked by a
// comparison with a values file show their number on an amber ground. These colours stay
// on a dark theme; where one would not read on the dark ground it gets a ground of its
// own, and a track row's name is black over the light bar.
class ParamGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  static constexpr QRgb kGroupNumber = 0x20C030;
  static constexpr QRgb kBar = 0xD0D0D0;
  static constexpr QRgb kStoredNowhere = 0xC0C0C0;
  static constexpr QRgb kMarked = 0xFFC040;
  // A value the module has not given: from the description file, or asked for and lost.
  static constexpr QRgb kNotFromModule = 0x9C9C9C;

  ParamGridDelegate(const ParamTable& table, const GroupSelection& selection, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The filled part of a track row's bar: the cell less 1 pixel left and right and 3
  // pixels top and bottom, as wide as the scaled value's share of 101.
  static QRect barRect(const QRect& cell, int scaledValue);

  // The grid rows whose value differs from the file last compared; the view repaints.
  void setMarkedRows(const QSet<int>& rows) { marked_ = rows; }
  const QSet<int>& markedRows() const { return marked_; }

private:
  void paintText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, const QString& text,
                 const QColor& colour, bool bold) const;
  void paintBar(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, int scaledValue) const;

  const ParamTable& table_;
  const GroupSelection& selection_;
  QSet<int> marked_;
};

}  // namespace zarvox
