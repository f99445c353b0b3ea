#pragma once

#include <QString>
#include <QStringList>

#include "editor/value_snapshot.h"

namespace zarvox {
struct ParamEditor;
}

// The parameter table commands: get-all, get-group, set-group, store-group.
int runGetAll(const QStringList& args, const QString& outputFile);
int runGetGroup(const QStringList& args, const QString& file);
int runSetGroup(const QStringList& args, const QString& inputFile);
int runStoreGroup(const QStringList& args, const QString& file);

// A values file named on the command line, or standard input for "-"; errors begin with
// the full path looked at, or "standard input".
zarvox::ValueSnapshot readValuesArgument(const QString& file);
QString valuesArgumentName(const QString& file);

// The group commands' N: a parameter the description files have a row for.
QString checkGroupParam(const QStringList& args);

// Loads the description files beside the program; false with the reason printed.
bool loadParamEditor(zarvox::ParamEditor& editor);

// The folder of description files beside the program.
QString editorFilesFolder();
