#pragma once

#include "editor/text_grid.h"

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

namespace zarvox {

// Where the module keeps a parameter; each value is the enumerator's position.
enum t_savedest : uint8_t {
  save_preset_0,  // preset when bit n of the preset mask #1498 is set, else start-up defaults
  save_preset_1,
  save_preset_2,
  save_preset_3,
  save_preset_4,
  save_preset_5,
  save_preset_6,
  save_preset_7,
  save_eeprom,
  save_init,
  save_upper,
  save_lower,
  save_pedal,
  save_header,
  save_none,
};

// Which editor the grid puts over the value cell.
enum t_edit_type : uint8_t {
  et_none,
  et_track,
  et_button,  // the value is 0 or 255
  et_bits,
  et_dropdown,
  et_dropdown_btn,
  et_dropdown_adc,
};

struct t_sg_item {
  int32_t param_nr = 0;  // never filled: the number is always read from column 0
  t_savedest row_type = save_none;
  t_edit_type edit_type = et_none;
  int32_t value = 0;
  int32_t scaled_value = 0;
  int32_t max = 255;  // never 0
};

// value × 100 / max, truncated toward zero; kept in range where a file's numbers are huge.
int32_t scaledValueOf(int32_t value, int32_t max);

// The parameter table: eight text columns per row of the description file (the master
// copy), with RowItems and ParamRowIndex built from them. Grid row r is model row r;
// row 0 holds the column headings, which headerData() also gives, so a view may hide it.
class ParamTable : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { ColNumber, ColName, ColValue, ColStoreKey, ColMax, ColEditType, ColHelp, ColFree, ColumnCount };
  // Parameter numbers are 14 bits on the module; a larger number gets no index entry.
  static constexpr int kMaxIndexedParam = 16383;

  explicit ParamTable(QObject* parent = nullptr);

  // Reads the parameter description file. False, with the reason logged, when it cannot
  // be read or holds no parameter line; the table then keeps what it held.
  bool LoadParamTable(const QString& path);
  // The same from lines read already; `path` names the file in messages.
  bool setDescriptionLines(const QStringList& lines, const QString& path);

  const TextGrid& grid() const { return grid_; }
  int rows() const { return grid_.rowCount(); }
  QString cell(int column, int row) const { return grid_.cell(column, row); }
  int cellInt(int column, int row, int fallback) const { return grid_.cellInt(column, row, fallback); }
  // Changes the text only, as typing does; RowItems stay as they are.
  void setCell(int column, int row, const QString& text);

  const std::vector<t_sg_item>& RowItems() const { return rowItems_; }
  const std::vector<int32_t>& ParamRowIndex() const { return paramRowIndex_; }
  // The item of a grid row; a default item outside the table.
  t_sg_item rowItem(int row) const;
  // The grid row of a parameter, or -1: entries of 0 or less (the heading row) count as none.
  int rowOfParam(int32_t param) const;
  // The value a parameter shows; a "Button" row gives 0 or 255, a number without a row 0.
  int32_t ParamValueOf(int32_t param) const;
  // Writes a row's value: column 2, value and scaled_value; the view hears of that cell only.
  void setRowValue(int row, int32_t value);

  // Whether a row's value is what the module holds: read from it (or taken by it) since the
  // description file was loaded or since a read that asked for the row began. Rows that
  // hold no parameter count as read.
  bool valueFromModule(int row) const;
  void setValueFromModule(int row, bool fromModule);
  // The parameter rows whose value has not come from the module.
  int rowsNotFromModule() const;
  // True until the first value arrives after the description file was loaded.
  bool nothingReadYet() const { return nothingRead_; }

  // The first row from `r` on whose column 0 is exactly "#", or the first row past the
  // end; looks at 256 rows at most and gives r + 256 when none of them ends the search.
  int NextHeaderRow(int r) const;
  bool isGroupHeader(int row) const { return cell(ColNumber, row) == QLatin1String("#"); }

  // Asks for one repaint of the whole grid, which the window's timer carries out.
  void requestRepaint() { repaintPending_ = true; }
  bool RepaintPending() const { return repaintPending_; }
  // Announces a change of every cell when a repaint is pending and clears the request.
  bool flushRepaint();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  t_sg_item itemOfRow(int row) const;
  void emitCellChanged(int column, int row);

  TextGrid grid_{ColumnCount};
  std::vector<t_sg_item> rowItems_;
  std::vector<int32_t> paramRowIndex_;
  std::vector<bool> fromModule_;
  bool nothingRead_ = true;
  bool repaintPending_ = false;
};

}  // namespace zarvox
