#include "editor/row_filter.h"

#include "editor/param_table.h"

namespace zarvox {

RowFilter filterRows(const ParamTable& table, const QString& text) {
  const int rows = table.rows();
  RowFilter filter;
  filter.shown.assign(std::max(rows, 0), true);
  if (rows > 0) filter.shown[0] = false;
  const QString wanted = text.trimmed();
  if (wanted.isEmpty()) return filter;

  // "#1007" is how the help texts and the labels write a parameter number.
  bool isNumber = false;
  if (wanted.size() > 1 && wanted.front() == u'#') (void)wanted.mid(1).toUInt(&isNumber);
  const QString number = isNumber ? wanted.mid(1) : wanted;
  const auto holds = [&](int column, int row, const QString& what) {
    return table.cell(column, row).contains(what, Qt::CaseInsensitive);
  };

  filter.matches = 0;
  int header = -1;  // the section's header row while none of its rows has shown it
  for (int row = 1; row < rows; ++row) {
    const bool match = holds(ParamTable::ColNumber, row, number) || holds(ParamTable::ColName, row, wanted) ||
                       holds(ParamTable::ColHelp, row, wanted) || holds(ParamTable::ColFree, row, wanted);
    filter.shown[row] = match;
    filter.matches += match;
    if (table.isGroupHeader(row)) {
      header = match ? -1 : row;
      continue;
    }
    if (match && header >= 0) {
      filter.shown[header] = true;
      header = -1;
    }
  }
  return filter;
}

}  // namespace zarvox
