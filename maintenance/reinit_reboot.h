#pragma once

namespace zarvox {

class Maintenance;

// "ReInit": the module reloads its board defaults ("RPE=0", "RLD=1" while connected), then
// the message field is emptied and the board information read again.
// True when the board information was read afterwards.
bool BtnReInitClick(Maintenance& m);
// "ReBoot": "RST=1", the wait for the module and, when it is back, the board information.
// True when the module was seen again and its board information read.
bool BtnRebootClick(Maintenance& m);
// Waits `rebootMs` for a restarting module. Over MIDI the ports are closed meanwhile and
// opened again by name; when the module does not answer then, the link is closed and
// false returned. Over the serial link the module is not asked (the next command shows it).
bool ResyncAfterReboot(Maintenance& m, int rebootMs);

}  // namespace zarvox
