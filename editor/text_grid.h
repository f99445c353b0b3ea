#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace zarvox {

// Rows of text cells with a fixed column count, as read from a description file: the
// parameter table's master copy and the two assign tables. Row 0 holds the headings.
class TextGrid {
public:
  explicit TextGrid(int columns) : columns_(columns) {}

  int columnCount() const { return columns_; }
  int rowCount() const { return static_cast<int>(cells_.size() / static_cast<size_t>(columns_)); }

  // Empty outside the grid.
  QString cell(int column, int row) const;
  // The cell read by the common number rule; `fallback` when it holds no number.
  int cellInt(int column, int row, int fallback) const;
  // Ignored outside the grid.
  void setCell(int column, int row, const QString& text);

  // One row per line; field j of a line goes to column j, fields beyond the last column are dropped.
  void setLines(const QStringList& lines);

private:
  bool contains(int column, int row) const { return column >= 0 && column < columns_ && row >= 0 && row < rowCount(); }

  int columns_;
  std::vector<QString> cells_;
};

// Fills `grid` from a description file; on a file that cannot be read the grid keeps
// what it held and the reason is logged.
bool LoadGridFile(TextGrid& grid, const QString& path);

}  // namespace zarvox
