#pragma once

#include <QStringList>

// The update panel's operations from the shell: each prints the panel's lines (errors and
// warnings on stderr) and ends with 0 only when the operation fully succeeded.
int runActivate(const QStringList& args, const QString& file);
int runReInit(const QStringList& args, const QString& file);
int runReboot(const QStringList& args, const QString& file);
int runFinalize(const QStringList& args, const QString& file);
int runSdUpdate(const QStringList& args, const QString& file);
int runSendZudiRiza(const QStringList& args, const QString& file);
int runDspUpdate(const QStringList& args, const QString& file);
int runDspCancel(const QStringList& args, const QString& file);
