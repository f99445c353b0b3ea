/*
 * Tracks the selected row and the grid cursor for a ParamTable. It widens the selected row to its
 * group by scanning up and down to the nearest "#" header rows or the table's edges.
 */
#include "editor/group_selection.h"

#include "editor/param_table.h"

namespace zarvox {
namespace {
constexpr int kGroupScanRows = 256;
}

GroupSelection::GroupSelection(ParamTable& table, QObject* parent) : QObject(parent), table_(table) {}

void GroupSelection::SelectGroup() {
  const int row = selectedRow_;
  noGroup_ = row < 1 || row >= table_.rows() || table_.isGroupHeader(row);
  if (noGroup_) {
    groupFirstRow_ = groupLastRow_ = row;
    emit groupChanged();
    return;
  }
  int last = row;
  // Each scan moves at most 256 rows and never reaches row 0; selecting row 5 between headers at
  // rows 3 and 9 gives rows 4 to 8.
  for (int steps = 0; steps < kGroupScanRows && last + 1 < table_.rows() && !table_.isGroupHeader(last + 1); ++steps) ++last;
  int first = row;
  for (int steps = 0; steps < kGroupScanRows && first - 1 > 0 && !table_.isGroupHeader(first - 1); ++steps) --first;
  groupFirstRow_ = first;
  groupLastRow_ = last;
  groupFirstParam_ = table_.cellInt(ParamTable::ColNumber, first, 0);
  groupLastParam_ = table_.cellInt(ParamTable::ColNumber, last, 0);
  table_.requestRepaint();
  emit groupChanged();
}

bool GroupSelection::selectParam(int param) {
  const int row = table_.rowOfParam(param);
  if (row < 0) return false;
  selectedRow_ = row;
  SelectGroup();
  return true;
}

void GroupSelection::setCurrentRow(int row) {
  if (row == currentRow_) return;
  currentRow_ = row;
  emit currentRowChanged(row);
}

}  // namespace zarvox
