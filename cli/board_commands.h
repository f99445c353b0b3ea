#pragma once

#include <QStringList>

// board-info: the module's identity and versions as the panel's "Board Info" shows them.
int runBoardInfo(const QStringList& args, const QString& file);
