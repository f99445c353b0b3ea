#pragma once

#include <QObject>

namespace zarvox {

class ParamTable;

// The selected row, the grid cursor and the highlighted group around the selected row:
// the rows between the "#" header lines above and below it.
class GroupSelection : public QObject {
  Q_OBJECT
  Q_PROPERTY(int currentRow READ currentRow WRITE setCurrentRow NOTIFY currentRowChanged)
public:
  explicit GroupSelection(ParamTable& table, QObject* parent = nullptr);

  int SelectedRow() const { return selectedRow_; }
  void setSelectedRow(int row) { selectedRow_ = row; }
  int GroupFirstRow() const { return groupFirstRow_; }
  int GroupLastRow() const { return groupLastRow_; }
  // Column 0 of the group's first and last rows; kept while no group is highlighted.
  int GroupFirstParam() const { return groupFirstParam_; }
  int GroupLastParam() const { return groupLastParam_; }

  // Recomputes the group around SelectedRow. On a "#" header row, or a row outside the
  // table, both group rows become SelectedRow and the parameters stay as they were.
  void SelectGroup();
  // True when SelectedRow is a "#" header row or lies outside the table.
  bool noGroupSelected() const { return noGroup_; }
  // Selects the row of a parameter and its group; false (nothing changes) when it has no row.
  bool selectParam(int param);

  // The grid cursor's row; the grid follows it.
  int currentRow() const { return currentRow_; }
  void setCurrentRow(int row);

signals:
  void groupChanged();
  void currentRowChanged(int row);

private:
  ParamTable& table_;
  int selectedRow_ = 1;
  int groupFirstRow_ = 1;
  int groupLastRow_ = 1;
  int groupFirstParam_ = 0;
  int groupLastParam_ = 0;
  bool noGroup_ = true;
  int currentRow_ = 1;
};

}  // namespace zarvox
