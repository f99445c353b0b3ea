#include "cli/editor_commands.h"

#include "cli/cli_commands.h"
#include "editor/editor_files.h"
#include "editor/field_splitter.h"
#include "editor/param_editor.h"
#include "editor/value_snapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <map>

using namespace zarvox;

namespace {

// A read that left values out must not pass for the module's state.
bool readWhole(const ValueReadCount& count) {
  if (count.complete()) return true;
  cliFail(QStringLiteral("%1 of %2 values did not arrive (see --log)").arg(count.missing()).arg(count.asked));
  return false;
}

bool isParamRow(const ParamTable& table, int row) { return table.cellInt(ParamTable::ColNumber, row, -1) > 0; }

}  // namespace

bool loadParamEditor(ParamEditor& editor) {
  if (LoadEditorFiles(editorFilesFolder(), editor)) return true;
  cliFail(QStringLiteral("cannot load the description files from %1 (see --log)").arg(editorFilesFolder()));
  return false;
}

namespace {

// The group of parameter N selected; false (with the reason printed) when N has no row.
bool selectGroupOf(ParamEditor& editor, const QString& text) {
  bool ok = false;
  const int param = text.toInt(&ok);
  if (ok && editor.selection.selectParam(param)) return true;
  cliFail(QStringLiteral("parameter %1 is not in the table").arg(text));
  return false;
}

void printGroup(const ParamEditor& editor) {
  for (int r = editor.selection.GroupFirstRow(); r <= editor.selection.GroupLastRow(); ++r)
    if (isParamRow(editor.table, r))
      std::printf("%s=%s\n", editor.table.cell(ParamTable::ColNumber, r).toLocal8Bit().constData(),
                  editor.table.cell(ParamTable::ColValue, r).toLocal8Bit().constData());
}

}  // namespace

QString editorFilesFolder() {
  return findEditorFilesFolder(QCoreApplication::applicationDirPath());
}

int runGetAll(const QStringList&, const QString& outputFile) {
  ParamEditor editor;
  if (!loadParamEditor(editor)) return kExitFailure;
  if (!readWhole(editor.exchange.ReceiveAllValues())) return kExitFailure;

  QString error;
  if (outputFile.isEmpty()) {
    QByteArray csv;
    if (!valueSnapshotCsv(editor.table, csv, error)) return cliFail(error);
    std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout);
    return kExitOk;
  }
  if (!writeValueSnapshot(editor.table, outputFile, error)) return cliFail(error);
  return kExitOk;
}

int runGetGroup(const QStringList& args, const QString&) {
  ParamEditor editor;
  if (!loadParamEditor(editor) || !selectGroupOf(editor, args[0])) return kExitFailure;
  if (!readWhole(editor.exchange.BtnGetGroupClick())) return kExitFailure;
  printGroup(editor);
  return kExitOk;
}

int runSetGroup(const QStringList& args, const QString& inputFile) {
  ParamEditor editor;
  if (!loadParamEditor(editor) || !selectGroupOf(editor, args[0])) return kExitFailure;
  QFile in(inputFile);
  if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) return cliFail(QStringLiteral("cannot read ") + inputFile);
  std::map<int, QString> values;  // number -> value, from lines "number,name,value"
  QTextStream stream(&in);
  for (QString line; stream.readLineInto(&line);) {
    const QStringList fields = splitFields(line);
    bool ok = false;
    const int number = fields.value(0).toInt(&ok);
    if (ok && fields.size() >= 3) values[number] = fields.last();
  }
  int taken = 0;
  for (int r = editor.selection.GroupFirstRow(); r <= editor.selection.GroupLastRow(); ++r) {
    const auto it = values.find(editor.table.cellInt(ParamTable::ColNumber, r, -1));
    if (it == values.end()) continue;
    bool ok = false;
    it->second.toInt(&ok);
    if (!ok) return cliFail(QStringLiteral("not a value for #%1: %2").arg(it->first).arg(it->second));
    editor.table.setCell(ParamTable::ColValue, r, it->second);
    ++taken;
  }
  if (taken == 0) return cliFail(QStringLiteral("%1 holds no value of this group").arg(inputFile));
  if (!editor.exchange.BtnSetGroupClick()) return cliFail(QStringLiteral("the module refused a value (see --log)"));
  return kExitOk;
}

int runStoreGroup(const QStringList& args, const QString&) {
  ParamEditor editor;
  if (!loadParamEditor(editor) || !selectGroupOf(editor, args[0])) return kExitFailure;
  // Store what the module holds, not the file's defaults.
  if (!readWhole(editor.exchange.BtnGetGroupClick())) return kExitFailure;
  if (!editor.exchange.BtnSaveValuesClick()) return cliFail(QStringLiteral("the module refused a value (see --log)"));
  return kExitOk;
}
