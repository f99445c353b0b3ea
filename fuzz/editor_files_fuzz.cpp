// The description, assign and drop-down files through the loader and the table model: the
// input is written as each of the four files, loaded, and every row is selected and read.
#include "editor/editor_files.h"
#include "editor/param_editor.h"
#include "fuzz/fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace zarvox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ensureApp();
  static QTemporaryDir folder;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const QString& name : editorFileNames()) {
    QFile file(QDir(folder.path()).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) return 0;
  }
  ParamEditor editor;
  if (!LoadEditorFiles(folder.path(), editor)) return 0;
  auto& table = editor.table;
  // Bounded per input: the loader caps the lines, this caps the work on them.
  const int rows = std::min(table.rows(), 120);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < ParamTable::ColumnCount; ++column) {
      const QModelIndex at = table.index(row, column);
      table.data(at);
      table.flags(at);
    }
    const int param = table.cellInt(ParamTable::ColNumber, row, -1);
    table.rowOfParam(param);
    table.ParamValueOf(param);
    editor.dropDowns.itemsFor(param);
    editor.assigns.StringGridAnalogAssign.entryOf(table.cellInt(ParamTable::ColValue, row, 0));
    table.NextHeaderRow(row);
    // Every row of a group gives the same group: its first row and the header stand for all.
    if (row <= 1 || table.isGroupHeader(row - 1) || table.isGroupHeader(row)) {
      editor.selection.setSelectedRow(row);
      editor.exchange.BtnGetGroupClick();
    }
    int32_t p = param, v = table.cellInt(ParamTable::ColValue, row, 0);
    editor.exchange.OnParamReceived(p, v);
  }
  editor.assigns.StringGridButtonAssign.listEntries();
  table.flushRepaint();
  return 0;
}
