/*
 * Runs the parameter-table commands. Each builds a fresh ParamEditor from the description files
 * beside the program, selects the group of parameter N for the group commands, and exchanges
 * values with the module through editor.exchange. Each fails with a printed reason when a read
 * comes back incomplete. The file also resolves values-file arguments from disk or standard input,
 * and checkGroupParam validates N before any connect, using its own load of the description files.
 */
#include "cli/editor_commands.h"

#include "cli/cli_commands.h"
#include "editor/editor_files.h"
#include "editor/param_editor.h"
#include "editor/value_snapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <map>

using namespace zarvox;

namespace {

// A read that left values out must not pass for the module's state.
bool readWhole(const ValueReadCount& count) {
  if (count.complete()) return true;
  // The reason gives how many of the requested values were missing, e.g. "3 of 120 values did not
  // arrive".
  cliFail(QStringLiteral("%1 of %2 values did not arrive (see --log)").arg(count.missing()).arg(count.asked));
  return false;
}

// A row whose number cell yields -1 or any value up to 0 is not a parameter, and group output
// skips it.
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
  // Text that is not a number fails with the same message as a number with no row.
  const int param = text.toInt(&ok);
  if (ok && editor.selection.selectParam(param)) return true;
  cliFail(QStringLiteral("parameter %1 is not in the table").arg(text));
  return false;
}

void printGroup(const ParamEditor& editor) {
  // Walks the selected group's rows, first to last inclusive, printing one number=value line per
  // parameter row.
  for (int r = editor.selection.GroupFirstRow(); r <= editor.selection.GroupLastRow(); ++r)
    if (isParamRow(editor.table, r))
      std::printf("%s=%s\n", editor.table.cell(ParamTable::ColNumber, r).toLocal8Bit().constData(),
                  editor.table.cell(ParamTable::ColValue, r).toLocal8Bit().constData());
}

}  // namespace

QString valuesArgumentName(const QString& file) {
  // The name used in messages: the absolute path, so a relative argument shows where it was looked
  // for.
  return isStdio(file) ? QStringLiteral("standard input") : QFileInfo(file).absoluteFilePath();
}

ValueSnapshot readValuesArgument(const QString& file) {
  // An error that begins with the name as given is rewritten: "v.csv: ..." run from /data becomes
  // "/data/v.csv: ...".
  if (!isStdio(file)) {
    ValueSnapshot s = readValueSnapshot(file);
    // A relative name is told as the path that was looked at.
    if (!s.ok() && s.error.startsWith(file + u':')) s.error = QFileInfo(file).absoluteFilePath() + s.error.mid(file.size());
    return s;
  }
  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly)) return {{}, QStringLiteral("standard input: ") + in.errorString()};
  // Reads at most one byte past kMaxSnapshotBytes, so a longer input is never read whole.
  const QByteArray bytes = in.read(kMaxSnapshotBytes + 1);
  ValueSnapshot s = parseValueSnapshot(bytes);
  if (!s.ok()) s.error = QStringLiteral("standard input: ") + s.error;
  return s;
}

QString checkGroupParam(const QStringList& args) {
  // The range check comes first and needs no files; 16384 or text like "abc" stops here.
  if (QString problem = numberProblem(QStringLiteral("N"), args[0], 0, 16383); !problem.isEmpty()) return problem;
  ParamEditor editor;
  // Files that do not load are the run's failure, reported when it loads them again.
  if (!LoadEditorFiles(editorFilesFolder(), editor)) return {};
  if (editor.table.rowOfParam(args[0].toInt()) < 0) return QStringLiteral("parameter %1 is not in the table").arg(args[0]);
  return {};
}

// Resolved from the executable's folder, not the current folder, so the result does not depend on
// where the tool is run from.
QString editorFilesFolder() { return findEditorFilesFolder(QCoreApplication::applicationDirPath()); }

int runGetAll(const QStringList&, const QString& outputFile) {
  ParamEditor editor;
  if (!loadParamEditor(editor)) return kExitFailure;
  if (!readWhole(editor.exchange.ReceiveAllValues())) return kExitFailure;

  QString error;
  QByteArray csv;
  // Returns cliFail's exit code, with the error printed.
  if (!valueSnapshotCsv(editor.table, csv, error)) return cliFail(error);
  // Without -o, the CSV goes to standard output.
  return writeOutput(outputFile.isEmpty() ? QStringLiteral("-") : outputFile, csv) ? kExitOk : kExitFailure;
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
  const ValueSnapshot file = readValuesArgument(inputFile);
  if (!file.ok()) return cliFail(file.error);
  std::map<int, int> values;  // number -> value
  // When a number appears twice in the file, the last value wins.
  for (const SnapshotRow& row : file.rows) values[row.number] = row.value;
  int taken = 0;
  // Only the selected group's rows take values; values in the file for other parameters are
  // ignored.
  for (int r = editor.selection.GroupFirstRow(); r <= editor.selection.GroupLastRow(); ++r) {
    const auto it = values.find(editor.table.cellInt(ParamTable::ColNumber, r, -1));
    if (it == values.end()) continue;
    editor.table.setCell(ParamTable::ColValue, r, QString::number(it->second));
    ++taken;
  }
  // When nothing in the file belongs to this group, the command fails before anything is sent.
  if (taken == 0) return cliFail(QStringLiteral("%1 holds no value of this group").arg(valuesArgumentName(inputFile)));
  if (!editor.exchange.BtnSetGroupClick()) return cliFail(QStringLiteral("the module refused a value (see --log)"));
  return kExitOk;
}

int runStoreGroup(const QStringList& args, const QString&) {
  ParamEditor editor;
  if (!loadParamEditor(editor) || !selectGroupOf(editor, args[0])) return kExitFailure;
  // Store what the module holds, not the file's defaults.
  if (!readWhole(editor.exchange.BtnGetGroupClick())) return kExitFailure;
  // Runs only after a complete read, so what is stored is what the module held.
  if (!editor.exchange.BtnSaveValuesClick()) return cliFail(QStringLiteral("the module refused a value (see --log)"));
  return kExitOk;
}
