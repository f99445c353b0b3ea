/*
 * Keeps a values file in memory for editing without a module. open validates the file with
 * compareWithSnapshot before touching the table, so a file with an unknown number changes nothing.
 * It then writes each value and marks the row as not the module's. noteValue records edits into
 * rows_, which save writes out.
 */
#include "editor/values_document.h"

#include "editor/param_table.h"

#include <QFileInfo>

namespace zarvox {

bool ValuesDocument::open(const QString& path, ParamTable& table, QString& error) {
  const ValueSnapshot file = readValueSnapshot(path);
  if (!file.ok()) return error = file.error, false;
  // A number without a row could be neither shown nor sent.
  const SnapshotComparison check = compareWithSnapshot(table, file);
  if (!check.ok()) return error = path + QStringLiteral(": ") + check.error, false;
  // The check passed, so every rowOfParam here finds a row.
  for (const SnapshotRow& line : file.rows) {
    const int row = table.rowOfParam(line.number);
    table.setRowValue(row, line.value);
    table.setValueFromModule(row, false);
  }
  table.requestRepaint();
  path_ = path;
  rows_ = file.rows;
  modified_ = false;
  shown_ = true;
  return true;
}

// A default document has an empty path_, so isOpen turns false.
void ValuesDocument::close() { *this = ValuesDocument(); }

QString ValuesDocument::fileName() const { return QFileInfo(path_).fileName(); }

void ValuesDocument::noteValue(int param, const QString& name, int value) {
  modified_ = true;
  for (SnapshotRow& row : rows_)
    if (row.number == param) return void(row.value = value);
  rows_.append({param, name, value, 0});
}

bool ValuesDocument::save(const QString& path, QString& error) {
  // path_ and modified_ change only when writing succeeded.
  if (!writeSnapshotRows(rows_, path, error)) return false;
  path_ = path;
  modified_ = false;
  return true;
}

ValueSnapshot ValuesDocument::snapshot() const { return {rows_, {}}; }

}  // namespace zarvox
