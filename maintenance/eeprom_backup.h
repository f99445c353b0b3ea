#pragma once

#include <QString>

namespace zarvox {

class Maintenance;

constexpr int kEepromImageSize = 4096;

// Reads the module's EEPROM image into `path` (exactly 4096 bytes). When the read fails,
// says so and leaves an existing file as it was. True when the file was written.
bool SaveEepromImage(Maintenance& m, const QString& path);

// "Save EEPROM (BIN)": the save and replace questions, then SaveEepromImage.
bool BtnGetSaveEEPROMblockClick(Maintenance& m);

}  // namespace zarvox
