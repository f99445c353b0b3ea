#pragma once

#include <QString>
#include <vector>

namespace zarvox {

class ParamTable;

// Which rows of the parameter table a find shows.
struct RowFilter {
  // Indexed by row; row 0 (the headings) is never shown.
  std::vector<bool> shown;
  // Rows whose own text holds what was looked for; -1 when nothing was looked for.
  int matches = -1;
};

// The rows whose number, name, help text or free text contain `text`, ignoring letter case
// and the spaces around it. A "#" before a number finds the parameter of that number too.
// Each "#" header row stays shown above the rows of its section that match. An empty text
// shows every row.
RowFilter filterRows(const ParamTable& table, const QString& text);

}  // namespace zarvox
