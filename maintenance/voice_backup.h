#pragma once

#include <QString>
#include <QStringList>

namespace zarvox {

class Maintenance;
class ScriptRunner;

// One manual's voices in a voice backup script: the select command, the parameters of a
// voice and the command that stores it.
struct VoiceManual {
  QString title;    // "Upper", "Lower", "Pedal"
  int selectParam;  // 1269, 1270, 1271
  QList<int> params;
  int storeParam;  // 901, 902, 903
};
constexpr int kVoicesPerManual = 16;
const QList<VoiceManual>& voiceManuals();

// Reads all 48 voices from the module into a voice backup script at `path` (CR LF lines),
// then selects voice 0 of each manual again. Stops at the first parameter that gets no
// reply, naming it, and writes no file. True when the whole file was written.
bool SaveVoiceBackup(Maintenance& m, const QString& path);

// "Backup Voices": the save question, the replace question, then SaveVoiceBackup.
bool BtnSaveVoicesClick(Maintenance& m);
// "Restore Voices": the open question, then the script runs.
bool BtnRestoreVoicesClick(Maintenance& m, ScriptRunner& runner);

}  // namespace zarvox
