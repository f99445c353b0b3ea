#pragma once

#include <QStringList>

// Configuration scripts and backups from a shell; progress on stderr, exit 1 on any failure.
int runRunScript(const QStringList& args, const QString& file);
int runBackupPresets(const QStringList& args, const QString& file);
int runRestorePresets(const QStringList& args, const QString& file);
int runBackupVoices(const QStringList& args, const QString& file);
int runRestoreVoices(const QStringList& args, const QString& file);
