#pragma once

#include <QString>
#include <QStringList>

namespace zarvox {
struct ParamEditor;
}

// The parameter table commands: get-all, get-group, set-group, store-group.
int runGetAll(const QStringList& args, const QString& outputFile);
int runGetGroup(const QStringList& args, const QString& file);
int runSetGroup(const QStringList& args, const QString& inputFile);
int runStoreGroup(const QStringList& args, const QString& file);

// Loads the description files beside the program; false with the reason printed.
bool loadParamEditor(zarvox::ParamEditor& editor);

// The folder of description files beside the program.
QString editorFilesFolder();
