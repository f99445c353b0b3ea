#pragma once

#include <QObject>
#include <array>

class QCheckBox;
class QComboBox;
class QSlider;
class QWidget;

namespace zarvox {

class AssignTable;
class OnOffPanel;
class ParamGrid;
struct ParamEditor;

// The editors laid over the selected row's value cell, one per edit type. Loading an
// editor from the row never changes the row and never sends; each action of the user on
// an editor sends its one new value through SetRowValue.
class CellEditors : public QObject {
  Q_OBJECT
public:
  static constexpr int kDropDownLines = 32;
  static constexpr int kAssignLines = 16;

  CellEditors(ParamEditor& editor, ParamGrid& grid);

  // Shows and places the editor of the selected row's edit type and hides the others;
  // runs after every selection, scroll and Enter.
  void showForSelectedRow();
  void hideAll();
  // The two assign lists from their tables, entry 0 chosen; after the files are loaded.
  void fillAssignLists();

  bool BitsArmed() const { return bitsArmed_; }

  QSlider* valueTrackBar;
  OnOffPanel* onOffPanel;
  std::array<QCheckBox*, 8> bitBoxes;  // index n holds bit n
  QComboBox* dropDownList;
  QComboBox* buttonAssignList;
  QComboBox* analogAssignList;

private:
  void ShowBits(int byte);
  void ShowDropDown(int param, int v);
  void ShowAssignList(const AssignTable& table, QComboBox* list, int v);
  void placeLikeTrackBar(QWidget* editor, const QRect& cell);
  void placeBits(const QRect& cell);
  void showOnly(QWidget* editor);

  void onTrackBarMoved(int position);
  void onOnOffClicked();
  void onBitClicked();
  void onDropDownChosen(int item);
  void onAssignChosen(const AssignTable& table, int entry);

  ParamEditor& editor_;
  ParamGrid& grid_;
  bool bitsArmed_ = true;
};

}  // namespace zarvox
