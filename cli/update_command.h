#pragma once

#include <QStringList>

// update KIND FILE [KIND FILE ...]: the update procedures in order, stopping at the first
// failure; with --activate, ActivateUpdate at the end when every upload worked.
int runUpdate(const QStringList& args, const QString& file);
// Pairs of a known kind and a file; empty when the arguments are right.
QString checkUpdate(const QStringList& args);
// The kinds `update` takes, as named on the command line.
const QStringList& updateKinds();
