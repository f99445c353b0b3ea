#pragma once

#include <QString>

namespace zarvox {

class Maintenance;

constexpr int kPresetRecordSize = 4096;
constexpr int kPresetDataSize = 512;
constexpr int kFirstPresetBlock = 800;

// The last preset number from the panel's "Presets 0 to " field: 0 when it is no number
// or 0 (the caller then shows the error box), 99 for 100 or more, 1 below 0.
int LastPresetFromField(const QString& text);

// Reads presets 0 to `last` (1..99) into a preset block file at `path`: one 4096-byte record
// per preset, its 512 data-flash bytes then 0xFF. Stops at the first preset whose block
// cannot be read, names it, and writes no file. True when the whole file was written.
bool SavePresetBackup(Maintenance& m, int last, const QString& path);

// "Backup Presets": the count check, the save question, then SavePresetBackup.
bool BtnSavePresetsClick(Maintenance& m, const QString& lastPresetField);
// "Restore Presets": the open question, then the preset block upload.
bool BtnRestorePresetsClick(Maintenance& m);

}  // namespace zarvox
