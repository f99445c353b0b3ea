#pragma once

#include <QSet>
#include <QStyledItemDelegate>

namespace zarvox {

class GroupSelection;
class LiveMarks;
class ParamTable;

// Paints over the plain cells: header rows bold, the group's numbers green, a bar graph
// behind the names of track rows, grey cells for rows stored nowhere, and each value
// bold in the colour of where it is stored (but for the selected row). Rows marked by a
// comparison with a values file show their number on an amber ground. A value the module
// sent on its own lies on a yellow ground that fades back to the cell's own. These colours
// stay on a dark theme; where one would not read on the dark ground it gets a ground of its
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
  // A value the module sent on its own, at full strength on a light palette.
  static constexpr QRgb kLiveMark = 0xFFE040;

  ParamGridDelegate(const ParamTable& table, const GroupSelection& selection, QObject* parent = nullptr);

  // The live mark's ground at full strength: the fixed colour above on a light palette,
  // a darker yellow on a dark one so that light text stays readable.
  static QColor liveMarkColour(const QPalette& palette);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The filled part of a track row's bar: the cell less 1 pixel left and right and 3
  // pixels top and bottom, as wide as the scaled value's share of 101.
  static QRect barRect(const QRect& cell, int scaledValue);

  // The grid rows whose value differs from the file last compared; the view repaints.
  void setMarkedRows(const QSet<int>& rows) { marked_ = rows; }
  const QSet<int>& markedRows() const { return marked_; }
  // Where the live marks come from; none: no cell is marked.
  void setLiveMarks(const LiveMarks* marks) { live_ = marks; }

private:
  void paintText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, const QString& text,
                 const QColor& colour, bool bold, double live = 0.0) const;
  void paintBar(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, int scaledValue) const;

  const ParamTable& table_;
  const GroupSelection& selection_;
  QSet<int> marked_;
  const LiveMarks* live_ = nullptr;
};

}  // namespace zarvox
