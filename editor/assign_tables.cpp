/*
 * Turns assign table rows into pick-list entries and stored values. For example, rows "-1,x" and
 * "12,Label" list as "-" and "12  Label"; valueAt(1) gives 12 and entryOf(12) gives 1.
 */
#include "editor/assign_tables.h"

namespace zarvox {

QStringList AssignTable::listEntries() const {
  QStringList entries;
  entries.reserve(grid_.rowCount());
  for (int row = 0; row < grid_.rowCount(); ++row) {
    const QString value = grid_.cell(0, row);
    entries.append(value == QLatin1String("-1") ? QStringLiteral("-") : value + QStringLiteral("  ") + grid_.cell(1, row));
  }
  return entries;
}

int AssignTable::valueAt(int entry) const { return grid_.cellInt(0, entry, -1); }

int AssignTable::entryOf(int value) const {
  const QString text = QString::number(value);
  for (int row = 0; row < grid_.rowCount(); ++row)
    if (grid_.cell(0, row) == text) return row;
  return -1;
}

}  // namespace zarvox
