#pragma once

#include <QString>

namespace zarvox {

class Maintenance;

// Why a file is not what its operation expects; empty when it is. Each check reads the
// file once and names the first offending byte or the size, so the person can find it.

// A script is text: no NUL and no control character but CR, LF and tab.
QString notAScriptReason(const QString& path);
// A preset backup is whole 4096-byte records, each the block's 512 bytes then 0xFF.
QString notAPresetBackupReason(const QString& path);

// The number of presets a preset backup writes (its records).
int presetRecordCount(const QString& path);

// Refuses a file that is not a script: the panel line and the log name the file and the
// reason. True when the file may run.
bool acceptScriptFile(Maintenance& m, const QString& path);

// "Restore Presets": refuses a file that is not a preset backup, asks once before the
// presets are overwritten, then uploads it. True when the upload succeeded.
bool RestorePresetBackup(Maintenance& m, const QString& path);

}  // namespace zarvox
