/*
 * Keeps the cells in one flat row-major vector: cell (column, row) sits at row * columns + column,
 * so with 5 columns cell (2, 3) is at index 17. The row count is derived from the vector's size,
 * which means setLines is the only call that adds or drops rows.
 */
#include "editor/text_grid.h"

#include "editor/description_file.h"
#include "editor/field_splitter.h"
#include "link/reply_parse.h"

namespace zarvox {

QString TextGrid::cell(int column, int row) const {
  // The index is computed in size_t so that a large row times the column count does not overflow
  // int.
  return contains(column, row) ? cells_[static_cast<size_t>(row) * columns_ + column] : QString();
}

int TextGrid::cellInt(int column, int row, int fallback) const { return parseInteger(cell(column, row)).value_or(fallback); }

void TextGrid::setCell(int column, int row, const QString& text) {
  if (contains(column, row)) cells_[static_cast<size_t>(row) * columns_ + column] = text;
}

void TextGrid::setLines(const QStringList& lines) {
  // Builds the replacement beside the old cells and swaps it in only at the end; fields a line
  // lacks stay as empty strings.
  std::vector<QString> cells(static_cast<size_t>(lines.size()) * columns_);
  for (qsizetype row = 0; row < lines.size(); ++row) {
    const QStringList fields = splitFields(lines.at(row), columns_);
    for (qsizetype column = 0; column < fields.size(); ++column)
      cells[static_cast<size_t>(row) * columns_ + column] = fields.at(column);
  }
  cells_ = std::move(cells);
}

bool LoadGridFile(TextGrid& grid, const QString& path) {
  const auto lines = readDescriptionFile(path);
  if (!lines) return false;
  grid.setLines(*lines);
  return true;
}

}  // namespace zarvox
