// The selected row: its labels, its group, the Enter key and the jump buttons.
#include "editor/row_store_color.h"
#include "editor/ui/cell_editors.h"
#include "editor/ui/find_bar.h"
#include "editor/ui/jump_panel.h"
#include "editor/ui/main_window.h"
#include "editor/ui/param_grid.h"
#include "link/base/link_state.h"
#include "shell/ui/readable_colour.h"

#include <QLabel>
#include <QPushButton>

namespace zarvox {
namespace {

// Grey for no group or no link, red for a group with a link.
constexpr QRgb kStoreCaptionGrey = 0x808080;
constexpr QRgb kStoreCaptionConnected = 0xFF0000;
// Tags compared with JumpPanel::tagOf in jumpTo: two send a query before the jump, one reads the
// group after it.
constexpr int kTagPhr = 10;
constexpr int kTagVibrato = 11;
constexpr int kTagReadGroup = 1268;

// The store colours stay what they mean; on a dark theme they get a ground they read on.
void setTextColour(QWidget* w, QRgb colour, QPalette::ColorRole role = QPalette::WindowText) {
  // The colour is kept fixed; setFixedTextColour is left to give it a readable ground on a dark
  // theme.
  setFixedTextColour(w, QColor::fromRgb(colour), role);
}

}  // namespace

// The selection is set before the group is recomputed and before ShowParamLabel, which reads the
// selected row back from it. The name, number and store labels take the row's store colour.
void MainWindow::onCellSelected(int, int row) {
  ParamTable& table = editor_.table;
  editor_.selection.setSelectedRow(row);
  editor_.selection.SelectGroup();
  helpTextLabel->setText(table.cell(ParamTable::ColHelp, row));

  const RowStore store = RowStoreColor(table, row);
  for (QLabel* label : {paramNameLabel, paramNumberLabel, storeHelpLabel}) setTextColour(label, store.colour);
  setStoreCaptionColour(store.colour);
  const QString storeText = storeHelpText(store, table);
  storeHelpLabel->setText(storeText);
  // The store help label is hidden when the row has no store text.
  storeHelpLabel->setVisible(!storeText.isEmpty());

  ShowParamLabel();
  paramNameLabel->setText(table.cell(ParamTable::ColName, row));
  table.requestRepaint();
  cellEditors->showForSelectedRow();
}

// Follows every recomputation of the group, whoever asked for it.
void MainWindow::onGroupChanged() {
  // With no group the group buttons go off whatever the link state. Otherwise they follow the
  // link, and so does the caption colour.
  const GroupSelection& selection = editor_.selection;
  const bool connected = linkState().Connected;
  if (selection.noGroupSelected()) {
    groupRangeLabel->setText(QStringLiteral("Group: (none selected)"));
    setStoreCaptionColour(kStoreCaptionGrey);
    getGroupButton->setEnabled(false);
    setGroupButton->setEnabled(false);
    return;
  }
  getGroupButton->setEnabled(connected);
  setGroupButton->setEnabled(connected);
  // Example: a group from 100 to 120 shows "Group: 100 to 120".
  groupRangeLabel->setText(QStringLiteral("Group: ") + QString::number(selection.GroupFirstParam()) + QStringLiteral(" to ") +
                           QString::number(selection.GroupLastParam()));
  setStoreCaptionColour(connected ? kStoreCaptionConnected : kStoreCaptionGrey);
  editor_.table.requestRepaint();
  ShowParamLabel();
}

void MainWindow::ShowParamLabel() {
  // Shows number and value joined by '=', for example "512=3".
  const int row = editor_.selection.SelectedRow();
  paramNumberLabel->setText(editor_.table.cell(ParamTable::ColNumber, row) + u'=' +
                            editor_.table.cell(ParamTable::ColValue, row));
}

// ButtonText is used because the caption belongs to a button.
void MainWindow::setStoreCaptionColour(QRgb colour) { setTextColour(storeGroupButton, colour, QPalette::ButtonText); }

// Afterwards the grid repaints and the editors show the selected row's resulting value.
void MainWindow::sendTypedValue() {
  editor_.exchange.sendTypedValue();
  editor_.table.requestRepaint();
  cellEditors->showForSelectedRow();
}

// Looks from row 1 for the first row whose store key equals the button's text. The row below it is
// selected and the found row is scrolled to the top. A match on the last row is ignored, since no
// row follows it.
void MainWindow::jumpTo(QPushButton* button) {
  const int tag = JumpPanel::tagOf(button);
  if (tag == kTagPhr) editor_.exchange.QueryPhrActive();
  if (tag == kTagVibrato) editor_.exchange.QueryVibratoActive();

  ParamTable& table = editor_.table;
  const int rows = table.rows();
  int found = -1;
  for (int r = 1; r < rows && found < 0; ++r)
    if (table.cell(ParamTable::ColStoreKey, r) == button->text()) found = r;
  if (found >= 0 && found < rows - 1) {
    // On a found view the jump lands on the section's first row found; a section without
    // one is shown whole again.
    int target = found + 1;
    // On a filtered view firstShownRowOfSection gives a negative row when the section shows none.
    // The find bar is then cleared and the row below the match is used.
    if (paramGrid->filtered()) {
      target = paramGrid->firstShownRowOfSection(found);
      if (target < 0) {
        findBar->clear();
        target = found + 1;
      }
    }
    editor_.selection.setSelectedRow(target);
    paramGrid->setCurrentIndex(table.index(target, ParamGrid::kValueColumn));
    paramGrid->scrollRowToTop(found);
    editor_.selection.SelectGroup();
  }
  // Even without a match, the current cell is moved to the value column of its row.
  const QModelIndex at = paramGrid->currentIndex();
  if (at.isValid() && at.column() != ParamGrid::kValueColumn)
    paramGrid->setCurrentIndex(table.index(at.row(), ParamGrid::kValueColumn));
  // Runs after SelectGroup, so the group read is the one at the jump's target.
  if (tag == kTagReadGroup) (void)editor_.exchange.BtnGetGroupClick();
  table.requestRepaint();
}

// Row 0 and rows past the end give false. The value cell becomes current and is scrolled into
// view.
bool MainWindow::selectRow(int row) {
  if (row < 1 || row >= editor_.table.rows()) return false;
  paramGrid->setCurrentIndex(editor_.table.index(row, ParamGrid::kValueColumn));
  paramGrid->scrollTo(editor_.table.index(row, ParamGrid::kValueColumn));
  return true;
}

// Starts at row 1 and skips save_header rows; -1 when no row has that editor type.
int MainWindow::firstRowWithEditor(t_edit_type type) const {
  const auto& items = editor_.table.RowItems();
  for (int r = 1; r < int(items.size()); ++r)
    if (items[r].edit_type == type && items[r].row_type != save_header) return r;
  return -1;
}

}  // namespace zarvox
