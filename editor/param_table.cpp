/*
 * Holds the parameter description file as a text grid and serves it to Qt views as a table model.
 * setDescriptionLines rebuilds the grid, a per-row item derived from each row's cells, a
 * parameter-to-row index and per-row read-from-module flags. setRowValue keeps item and text in
 * step, while typing changes text only. Whole-grid repaints are batched through a pending flag.
 */
#include "editor/param_table.h"

#include "editor/description_file.h"
#include "link/base/log.h"

#include <algorithm>
#include <limits>

namespace zarvox {
namespace {

// With this floor the index always covers numbers 0 to 1255, even for a small table.
constexpr int kFirstIndexedCeiling = 1000;
constexpr int kIndexSpare = 256;
constexpr int kGroupScanRows = 256;

struct EditKeyword {
  const char* text;
  t_edit_type type;
};
constexpr EditKeyword kEditKeywords[] = {
    {"Track", et_track},
    {"Button", et_button},
    {"Bits", et_bits},
    {"DropDown", et_dropdown},
    {"DropDownBtn", et_dropdown_btn},
    {"DropDownADC", et_dropdown_adc},
};

// Later tests override earlier ones: a key with both "eep_" and "init_" is a system init.
struct StoreKey {
  const char* text;
  t_savedest type;
};
// Matched as substrings of column 3 after the exact preset keys, so any match here replaces a
// preset type.
constexpr StoreKey kStoreKeys[] = {
    {"valid_upper", save_upper}, {"valid_lower", save_lower}, {"valid_pedal", save_pedal},
    {"eep_", save_eeprom},       {"init_", save_init},
};

}  // namespace

// Example: value 64 with max 255 gives 6400 / 255 = 25; the product is formed in 64 bits, and a
// max of 0 gives 0 instead of dividing.
int32_t scaledValueOf(int32_t value, int32_t max) {
  if (max == 0) return 0;
  const int64_t scaled = int64_t{value} * 100 / max;
  return static_cast<int32_t>(
      std::clamp<int64_t>(scaled, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

ParamTable::ParamTable(QObject* parent) : QAbstractTableModel(parent) {}

bool ParamTable::LoadParamTable(const QString& path) {
  const auto lines = readDescriptionFile(path);
  return lines && setDescriptionLines(*lines, path);
}

t_sg_item ParamTable::itemOfRow(int row) const {
  t_sg_item item;
  const QString key = cell(ColStoreKey, row);
  // Exact keys preset_valid_0 to preset_valid_7 map by offset; "preset_valid_3" gives
  // save_preset_3.
  for (int n = 0; n < 8; ++n)
    if (key == QStringLiteral("preset_valid_") + QString::number(n)) item.row_type = static_cast<t_savedest>(save_preset_0 + n);
  for (const auto& k : kStoreKeys)
    if (key.contains(QLatin1String(k.text))) item.row_type = k.type;
  // Any "#" in column 0 makes a header type last of all, while isGroupHeader needs column 0 to be
  // exactly "#".
  if (cell(ColNumber, row).contains(u'#')) item.row_type = save_header;

  const QString keyword = cell(ColEditType, row);
  for (const auto& k : kEditKeywords)
    if (keyword == QLatin1String(k.text)) item.edit_type = k.type;

  // Button rows always get 255 and ignore column 4; a written 0 also becomes 255, so scaling never
  // divides by zero.
  item.max = item.edit_type == et_button ? 255 : cellInt(ColMax, row, 255);
  if (item.max == 0) item.max = 255;
  item.value = cellInt(ColValue, row, 0);
  item.scaled_value = scaledValueOf(item.value, item.max);
  return item;
}

bool ParamTable::setDescriptionLines(const QStringList& lines, const QString& path) {
  if (lines.size() < 2) {
    LogLine(QStringLiteral("### ERROR: ") + path + QStringLiteral(": no parameter lines (line 1 holds the headings)"));
    return false;
  }
  beginResetModel();
  grid_.setLines(lines);
  const int rowTotal = grid_.rowCount();

  int largest = kFirstIndexedCeiling;
  // Apart from "no number" (headings, "#" lines), so that a written -1 is still seen.
  constexpr int kNoNumber = std::numeric_limits<int>::min();
  for (int r = 0; r < rowTotal; ++r) {
    // Rows without a number are neither warned about nor counted; numbers above 16383 or below 0
    // are logged with their 1-based line and kept out of largest.
    const int n = cellInt(ColNumber, r, kNoNumber);
    if (n > kMaxIndexedParam || (n < 0 && n != kNoNumber)) {
      LogLine(QStringLiteral("### WARNING: ") + path + QStringLiteral(" line ") + QString::number(r + 1) +
              QStringLiteral(": parameter number ") + QString::number(n) +
              (n < 0 ? QStringLiteral(" is below 0") : QStringLiteral(" is above ") + QString::number(kMaxIndexedParam)) +
              QStringLiteral(", the module cannot have it; its values are not received"));
      continue;
    }
    largest = std::max(largest, n);
  }
  // Example: a largest number of 1500 gives 1756 entries, all -1 until the loop below fills them.
  paramRowIndex_.assign(static_cast<size_t>(largest) + kIndexSpare, -1);

  rowItems_.resize(static_cast<size_t>(rowTotal));
  for (int r = 0; r < rowTotal; ++r) {
    rowItems_[r] = itemOfRow(r);
    // Only 1 to 16383 are indexed, so parameter 0 never gets an entry; a later row with the same
    // number replaces the earlier one.
    const int n = cellInt(ColNumber, r, -1);
    if (n > 0 && n <= kMaxIndexedParam) paramRowIndex_[n] = r;
  }
  fromModule_.assign(static_cast<size_t>(rowTotal), false);
  nothingRead_ = true;
  endResetModel();
  requestRepaint();
  return true;
}

void ParamTable::setCell(int column, int row, const QString& text) {
  if (row < 0 || row >= rows() || column < 0 || column >= ColumnCount) return;
  grid_.setCell(column, row, text);
  emitCellChanged(column, row);
}

t_sg_item ParamTable::rowItem(int row) const {
  return row >= 0 && row < static_cast<int>(rowItems_.size()) ? rowItems_[row] : t_sg_item{};
}

int ParamTable::rowOfParam(int32_t param) const {
  if (param < 0 || param >= static_cast<int64_t>(paramRowIndex_.size())) return -1;
  const int row = paramRowIndex_[param];
  return row > 0 ? row : -1;
}

int32_t ParamTable::ParamValueOf(int32_t param) const {
  const int row = rowOfParam(param);
  if (row < 0) return 0;
  const int32_t value = cellInt(ColValue, row, 0);
  // Any nonzero text in a Button row counts as on: a cell reading 1 gives 255.
  return rowItem(row).edit_type == et_button && value != 0 ? 255 : value;
}

// Example: 128 on a max of 255 sets scaled_value to 50.
void ParamTable::setRowValue(int row, int32_t value) {
  if (row < 0 || row >= static_cast<int>(rowItems_.size())) return;
  auto& item = rowItems_[row];
  item.value = value;
  item.scaled_value = scaledValueOf(value, item.max);
  grid_.setCell(ColValue, row, QString::number(value));
  emitCellChanged(ColValue, row);
}

bool ParamTable::valueFromModule(int row) const {
  // Row 0, rows past the table and "#" rows count as read, so they never add to rowsNotFromModule.
  if (row <= 0 || row >= static_cast<int>(fromModule_.size()) || isGroupHeader(row)) return true;
  return fromModule_[row];
}

void ParamTable::setValueFromModule(int row, bool fromModule) {
  // Setting the flag a row already has emits nothing; only a new load sets nothingRead_ back to
  // true.
  if (row <= 0 || row >= static_cast<int>(fromModule_.size()) || fromModule_[row] == fromModule) return;
  fromModule_[row] = fromModule;
  if (fromModule) nothingRead_ = false;
  emitCellChanged(ColValue, row);
}

int ParamTable::rowsNotFromModule() const {
  int count = 0;
  for (int r = 1; r < static_cast<int>(fromModule_.size()); ++r) count += !valueFromModule(r);
  return count;
}

int ParamTable::NextHeaderRow(int r) const {
  for (int i = r; i < r + kGroupScanRows; ++i)
    if (i >= rows() || isGroupHeader(i)) return i;
  return r + kGroupScanRows;
}

bool ParamTable::flushRepaint() {
  if (!repaintPending_) return false;
  repaintPending_ = false;
  // A dataChanged with no roles listed tells views that every role changed; with an empty grid
  // only the request is cleared.
  if (rows() > 0) emit dataChanged(index(0, 0), index(rows() - 1, ColumnCount - 1));
  return true;
}

void ParamTable::emitCellChanged(int column, int row) {
  const QModelIndex at = index(row, column);
  emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
}

int ParamTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows(); }

int ParamTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ParamTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Help and free texts are often wider than their column: the tooltip shows them whole.
  if (role == Qt::ToolTipRole && index.row() > 0 && (index.column() == ColHelp || index.column() == ColFree)) {
    const QString text = cell(index.column(), index.row());
    return text.isEmpty() ? QVariant() : QVariant(text);
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  return cell(index.column(), index.row());
}

bool ParamTable::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Heading row, number and name cells are refused here because flags marks them read-only;
  // accepted text goes through setCell.
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  setCell(index.column(), index.row(), value.toString());
  return true;
}

Qt::ItemFlags ParamTable::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // The heading row, the number and the name are fixed; every other cell takes typing.
  if (index.row() == 0 || index.column() < ColValue) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant ParamTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return cell(section, 0);
}

}  // namespace zarvox
