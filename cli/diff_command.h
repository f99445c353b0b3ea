#pragma once

#include <QString>
#include <QStringList>

// diff FILE: the module's values against a values file. diff A B: two values files, no
// module. Exit 0: none differ; 1: some differ (printed); 2: a file is bad or the module's
// values could not all be read.
constexpr int kExitDiffTrouble = 2;
int runDiff(const QStringList& args, const QString& file);
QString checkDiff(const QStringList& args);
bool diffNeedsLink(const QStringList& args);
