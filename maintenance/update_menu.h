#pragma once

#include <QStringList>

namespace zarvox {

class Maintenance;

// The update menu's lines; line 0 is its title ("Update via MIDI or FTDI Device...").
const QStringList& updateMenuLines();

// A chosen line of the update menu: asks for the file (through the questions), runs the
// kind's update and writes "Done." or "WARNING: Update failed or cancelled!".
// `useShadow` is the "Use Shadow DF" box. False when cancelled or failed.
bool ComboBoxUpdateChange(Maintenance& m, int line, bool useShadow);

}  // namespace zarvox
