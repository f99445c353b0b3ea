/*
 * Saves the module's EEPROM image to a BIN file. The button asks for a path and whether to replace
 * the file. SaveEepromImage opens a BackupFile, has ReadEepromImage fill the link state's block
 * buffer, and commits the first kEepromImageSize bytes of that buffer, so a failed read commits
 * nothing.
 */
#include "maintenance/eeprom_backup.h"
#include "shell/long_operation.h"

#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/command_layer.h"
#include "maintenance/backup_files.h"
#include "maintenance/maintenance.h"
#include "shell/folders.h"
#include "shell/questions.h"

#include <QDir>
#include <QFileInfo>

namespace zarvox {

bool SaveEepromImage(Maintenance& m, const QString& path) {
  const LongOperation operation("A backup");
  m.addMessage(QStringLiteral("Saving EEPROM to BIN file (advanced func)..."));
  backup::BackupFile out(m, path);
  bool ok = out.open();
  // The image is read only after the file has opened.
  if (ok && !ReadEepromImage()) {
    m.addMessage(QStringLiteral("ERROR: EEPROM could not be read; no file written."));
    ok = false;
  }
  if (ok) {
    LogLine(QStringLiteral("# EEPROM content received, Write to BIN File ") +
            QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    ok = out.commit(QByteArray(reinterpret_cast<const char*>(linkState().BlockReceiveBuffer.data()), kEepromImageSize));
  }
  if (ok) {
    m.addMessage(QStringLiteral("Done."));
    LogLine(QStringLiteral("# Done."));
  }
  return ok;
}

bool BtnGetSaveEEPROMblockClick(Maintenance& m) {
  m.SetBusy(true);
  const QString path = m.questions().saveFile(backup::saveQuestion(
      QStringLiteral("Save EEPROM content to BIN file:"), QStringLiteral("BIN (*.bin *.BIN)"), QStringLiteral("eeprom_new.bin")));
  // Short-circuit order: a cancelled save dialog gives an empty path and stops before the replace
  // question; busy is cleared on every outcome.
  const bool ok = !path.isEmpty() && backup::confirmReplace(m, path) && SaveEepromImage(m, path);
  m.SetBusy(false);
  return ok;
}

}  // namespace zarvox
