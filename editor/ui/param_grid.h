#pragma once

#include <QTableView>

namespace zarvox {

class GroupSelection;
class ParamTable;

// The parameter grid: one row per table row with the heading row as the fixed header,
// 20-pixel rows, columns of the design widths that the user may resize (the last one
// stretches), scrolling both ways. Number and name cannot be
// selected; the other cells take typing. The grid cursor follows GroupSelection's row.
class ParamGrid : public QTableView {
  Q_OBJECT
public:
  static constexpr int kRowHeight = 20;
  static constexpr int kValueColumn = 2;
  static constexpr int kColumnWidths[] = {70, 292, 165, 97, 47, 70, 70, 70};  // to start with

  ParamGrid(ParamTable& table, GroupSelection& selection, QWidget* parent = nullptr);

  // The value cell of a row as the editors cover it: column width by row height, in
  // viewport coordinates; empty while the cell is scrolled out of view.
  QRect valueCellRect(int row) const;
  // Puts the cursor on a cell without running the selection event.
  void setCursorQuietly(int row, int column);
  // Makes `row` the top visible row.
  void scrollRowToTop(int row);

  // Shows only the rows a find for `text` leaves (every row for an empty text), keeps the
  // cursor's row in view when it is shown, and gives the number of matching rows (-1 for
  // an empty text). The table itself, its groups and the selection stay as they are.
  int filterRows(const QString& text);
  bool filtered() const { return !filterText_.isEmpty(); }
  // The first shown parameter row below the header row `headerRow`, up to the next header; -1 when none.
  int firstShownRowOfSection(int headerRow) const;
  // The first shown parameter row, or -1.
  int firstShownRow() const;
  // Escape in an editor laid over the grid gives the keyboard back to the grid.
  void returnFocusOnEscape(QWidget* editor);

signals:
  // The cursor moved to a cell (by the user, a jump, or the table's own moves).
  void cellSelected(int column, int row);
  // Enter was pressed, in the grid or in a cell being typed into (after its text is stored).
  void enterPressed();
  // The visible part moved: editors follow their cell.
  void topLeftChanged();

protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool selectable(const QModelIndex& index) const;
  void followSelectionRow(int row);
  void applyFilter();

  ParamTable& table_;
  GroupSelection& selection_;
  bool quiet_ = false;
  QString filterText_;
  int matches_ = -1;
};

}  // namespace zarvox
