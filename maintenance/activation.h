#pragma once

namespace zarvox {

class Maintenance;

// Makes the module take over the pending uploads: the EEPROM image ("8501=" + its sum),
// then the firmware ("8500=" + its sum), which restarts the module; waits for it and
// reads the board information again. Clears every pending flag.
// False when the module refused an activation ("ERR"), did not come back after the
// restart, or could not be read afterwards.
bool ActivateUpdate(Maintenance& m);

// The lines that tell the person what to do after a firmware or EEPROM upload.
void ShowActivateHints(Maintenance& m);

}  // namespace zarvox
