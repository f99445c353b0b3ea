#pragma once

#include <QString>
#include <QStringList>

namespace zarvox {

struct ParamEditor;

inline const QString kEditArrDescFile = QStringLiteral("Zarvox5_EditArrDesc.zarvox");
inline const QString kAnalogAssignFile = QStringLiteral("Zarvox5_AnalogAssign.zarvox");
inline const QString kButtonAssignFile = QStringLiteral("Zarvox5_ButtonAssign.zarvox");
inline const QString kDropDownsFile = QStringLiteral("Zarvox5_DropDowns.zarvox");

// What the program shows before it ends when a file is missing.
inline const QString kEditorFilesMissingMessage =
    QStringLiteral("Zarvox.5 Editor (zarvox) files not found - will terminate now.");

// Where a program finds the files: "editor_files" beside it, or else, when that folder is
// missing, the installed "../share/zarvox5" next to its bin folder; beside it when neither is there.
QString findEditorFilesFolder(const QString& programFolder);

// The four files in the order they are checked and loaded.
QStringList editorFileNames();
// The files of that list that are missing from `folder` (a folder of that name counts as missing).
QStringList missingEditorFiles(const QString& folder);

// Loads the four description files from `folder` into `editor`, selects row 1 with its
// group and installs the value hook's handler. Every file is checked to exist and read
// before anything changes: on false (the reasons are logged) the editor keeps what it held.
bool LoadEditorFiles(const QString& folder, ParamEditor& editor);

}  // namespace zarvox
