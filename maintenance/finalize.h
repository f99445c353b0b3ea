#pragma once

#include <QString>

namespace zarvox {

class Maintenance;

// The owner name as the module's "USR=" command carries it: without blanks at either end,
// double quotes, backslashes or control characters, so that it stays one quoted value.
QString cleanOwnerName(const QString& name);

// Sends the "New User Name" as the owner and marks the board finalized
// ("WEN=1", "USR=\"name\"", "WEN=0", "FIN=1"). True when the module took each command.
bool SendFinalize(Maintenance& m);

// The Finalize button's caption: "Activate" while uploads wait for activation, else "Finalize".
QString FinalizeCaption(const Maintenance& m);

// "Finalize" (captioned "Activate" while uploads are pending): first offers to activate
// them (OK/Cancel), then asks whether to initialise the presets too (Yes/No/Cancel), then
// finalizes and reads the board information. False when cancelled or when a step failed.
bool BtnFinalizeClick(Maintenance& m);

}  // namespace zarvox
