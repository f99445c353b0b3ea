#include "editor/ui/param_grid.h"

#include "editor/group_selection.h"
#include "editor/param_table.h"
#include "editor/row_filter.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

namespace zarvox {

ParamGrid::ParamGrid(ParamTable& table, GroupSelection& selection, QWidget* parent)
    : QTableView(parent), table_(table), selection_(selection) {
  setModel(&table_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  // On a narrow window the columns scroll rather than being cut off.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setWordWrap(false);
  setTabKeyNavigation(false);

  // The design's row height and column widths are for a line of text up to kRowHeight - 4
  // pixels high; a larger font makes them grow by as much.
  const int rowHeight = std::max(kRowHeight, fontMetrics().height() + 4);
  const double scale = double(rowHeight) / kRowHeight;
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(rowHeight);
  verticalHeader()->setDefaultSectionSize(rowHeight);
  QHeaderView* header = horizontalHeader();
  // The design widths to start with; the user may widen a column, and the last one takes
  // what is left of the window.
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(true);
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  header->setFixedHeight(rowHeight);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont bold = header->font();
  bold.setBold(true);
  header->setFont(bold);
  for (int c = 0; c < int(std::size(kColumnWidths)); ++c) setColumnWidth(c, int(kColumnWidths[c] * scale));
  // No column narrower than its bold heading.
  const auto fitHeadings = [this] {
    for (int c = 0; c < int(std::size(kColumnWidths)); ++c)
      setColumnWidth(c, std::max(columnWidth(c), horizontalHeader()->sectionSizeHint(c)));
  };
  fitHeadings();
  connect(&table_, &QAbstractItemModel::modelReset, this, fitHeadings);

  // Row 0 holds the headings, which the fixed header shows; a new table is filtered as the old one was.
  applyFilter();
  connect(&table_, &QAbstractItemModel::modelReset, this, &ParamGrid::applyFilter);
  connect(&selection_, &GroupSelection::currentRowChanged, this, &ParamGrid::followSelectionRow);
  // The editors over the value cell follow its column's width and place.
  connect(header, &QHeaderView::sectionResized, this, &ParamGrid::topLeftChanged);
}

QRect ParamGrid::valueCellRect(int row) const {
  if (row < 0 || row >= table_.rows() || isRowHidden(row)) return {};
  const QRect cell(columnViewportPosition(kValueColumn), rowViewportPosition(row), columnWidth(kValueColumn), rowHeight(row));
  return viewport()->rect().contains(cell) ? cell : QRect();
}

void ParamGrid::setCursorQuietly(int row, int column) {
  quiet_ = true;
  setCurrentIndex(table_.index(row, column));
  quiet_ = false;
}

void ParamGrid::scrollRowToTop(int row) { scrollTo(table_.index(row, kValueColumn), QAbstractItemView::PositionAtTop); }

int ParamGrid::filterRows(const QString& text) {
  filterText_ = text.trimmed();
  applyFilter();
  // The scroll range follows the rows shown at once, not at the next layout pass.
  updateGeometries();
  const QModelIndex at = currentIndex();
  if (at.isValid() && !isRowHidden(at.row()))
    scrollTo(at);
  else
    scrollToTop();
  emit topLeftChanged();
  return matches_;
}

void ParamGrid::applyFilter() {
  const RowFilter filter = zarvox::filterRows(table_, filterText_);
  matches_ = filter.matches;
  // A header that paints places each row it hides or shows anew, all rows each time; quiet,
  // it places them once when the grid paints.
  QHeaderView* rowHeader = verticalHeader();
  const bool painting = rowHeader->updatesEnabled();
  rowHeader->setUpdatesEnabled(false);
  for (int row = 0; row < int(filter.shown.size()); ++row)
    if (isRowHidden(row) == filter.shown[row]) setRowHidden(row, !filter.shown[row]);
  rowHeader->setUpdatesEnabled(painting);
  viewport()->update();
}

int ParamGrid::firstShownRowOfSection(int headerRow) const {
  for (int row = headerRow + 1; row < table_.rows() && !table_.isGroupHeader(row); ++row)
    if (!isRowHidden(row)) return row;
  return -1;
}

int ParamGrid::firstShownRow() const {
  for (int row = 1; row < table_.rows(); ++row)
    if (!isRowHidden(row) && !table_.isGroupHeader(row) && selectable(table_.index(row, kValueColumn))) return row;
  return -1;
}

void ParamGrid::returnFocusOnEscape(QWidget* editor) { editor->installEventFilter(this); }

bool ParamGrid::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && watched != this) {
    setFocus(Qt::OtherFocusReason);
    return true;
  }
  return QTableView::eventFilter(watched, event);
}

void ParamGrid::followSelectionRow(int row) {
  if (currentIndex().row() == row || row < 1 || row >= table_.rows()) return;
  setCurrentIndex(table_.index(row, kValueColumn));
}

bool ParamGrid::selectable(const QModelIndex& index) const {
  return index.isValid() && (table_.flags(index) & Qt::ItemIsSelectable);
}

void ParamGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (quiet_ || !current.isValid()) return;
  selection_.setCurrentRow(current.row());
  emit cellSelected(current.column(), current.row());
}

void ParamGrid::keyPressEvent(QKeyEvent* event) {
  // A key the cell editor left unhandled (its Enter among them) is the editor's: the
  // text is stored, and Enter then acts, once the editor closes.
  if (state() == QAbstractItemView::EditingState) return event->ignore();
  // Every key acts from the value cell of the cursor's row.
  const QModelIndex at = currentIndex();
  if (at.isValid() && at.column() != kValueColumn) setCurrentIndex(table_.index(at.row(), kValueColumn));
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit enterPressed();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

// Number and name, fixed columns, take no clicks.
void ParamGrid::mousePressEvent(QMouseEvent* event) {
  if (!selectable(indexAt(event->position().toPoint()))) {
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
}

void ParamGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!selectable(indexAt(event->position().toPoint()))) {
    event->accept();
    return;
  }
  QTableView::mouseDoubleClickEvent(event);
}

void ParamGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  QTableView::closeEditor(editor, hint);
  // The cell editor ends with this hint on Enter, its text already stored.
  if (hint == QAbstractItemDelegate::SubmitModelCache) emit enterPressed();
}

QModelIndex ParamGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex next = QTableView::moveCursor(action, modifiers);
  if (!next.isValid() || selectable(next)) return next;
  return currentIndex();
}

void ParamGrid::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  emit topLeftChanged();
}

}  // namespace zarvox
