/*
 * Locates the folder of editor description files and loads its four files into a ParamEditor in
 * two passes. First every file is checked to exist and is read into memory, and any failure
 * returns false there. Only then are the parts filled, the parameter table first, followed by
 * selecting row 1 with its group and installing the exchange's handler.
 */
#include "editor/editor_files.h"

#include "editor/description_file.h"
#include "editor/param_editor.h"
#include "link/base/log.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace zarvox {

QString findEditorFilesFolder(const QString& programFolder) {
  const QDir program(programFolder);
  const QString beside = program.filePath(QStringLiteral("editor_files"));
  const QString installed = QDir::cleanPath(program.filePath(QStringLiteral("../share/zarvox5")));
  // The installed folder is chosen only when the beside path is not a folder and the installed one
  // is; otherwise the beside path comes back even when it does not exist.
  return !QFileInfo(beside).isDir() && QFileInfo(installed).isDir() ? installed : beside;
}

QStringList editorFileNames() { return {kEditArrDescFile, kAnalogAssignFile, kButtonAssignFile, kDropDownsFile}; }

QStringList missingEditorFiles(const QString& folder) {
  QStringList missing;
  for (const QString& name : editorFileNames())
    if (!QFileInfo(QDir(folder).filePath(name)).isFile()) missing.append(name);
  return missing;
}

bool LoadEditorFiles(const QString& folder, ParamEditor& editor) {
  const QDir dir(folder);
  const QStringList missing = missingEditorFiles(folder);
  if (!missing.isEmpty()) {
    for (const QString& name : missing)
      LogLine(QStringLiteral("### ERROR: ") + dir.filePath(name) + QStringLiteral(": file not found"));
    LogLine(QStringLiteral("### ERROR: ") + kEditorFilesMissingMessage);
    return false;
  }

  // Indices follow editorFileNames: 0 the parameter table, 1 analog assigns, 2 button assigns, 3
  // drop-downs.
  std::optional<QStringList> lines[4];
  const QStringList names = editorFileNames();
  for (int i = 0; i < 4; ++i) {
    lines[i] = readDescriptionFile(dir.filePath(names[i]));
    if (!lines[i]) return false;
  }
  // The parameter table is the only one that can refuse its lines, so it goes first.
  if (!editor.table.setDescriptionLines(*lines[0], dir.filePath(names[0]))) return false;
  editor.assigns.StringGridAnalogAssign.setLines(*lines[1]);
  editor.assigns.StringGridButtonAssign.setLines(*lines[2]);
  editor.dropDowns.setLines(*lines[3]);

  editor.selection.setSelectedRow(1);
  editor.selection.SelectGroup();
  editor.exchange.installHandler();
  return true;
}

}  // namespace zarvox
