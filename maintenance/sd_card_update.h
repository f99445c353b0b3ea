#pragma once

#include <QStringList>

namespace zarvox {

class Maintenance;

// The SD-card menu's lines; line 0 is its title, lines 1 to 6 send "UPD" + (line - 1) + "=1".
const QStringList& sdCardUpdateLines();

// A chosen line of the SD-card menu: after an OK/Cancel confirmation the module loads the
// files from its SD card. False when cancelled, not connected or refused by the module.
bool ComboBoxSDcardUpdateChange(Maintenance& m, int line);

}  // namespace zarvox
