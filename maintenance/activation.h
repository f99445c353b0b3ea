#pragma once

namespace zarvox {

class Maintenance;

// What each activation of one ActivateUpdate did.
struct ActivationReport {
  bool eepromRefused = false;
  bool firmwareSent = false;
  bool firmwareRefused = false;
  bool cameBack = true;  // the module answered again after the restart
  // The firmware was taken over even when the EEPROM part failed.
  bool firmwareTaken() const { return firmwareSent && !firmwareRefused && cameBack; }
};

// Makes the module take over the pending uploads: the EEPROM image ("8501=" + its sum),
// then the firmware ("8500=" + its sum), which restarts the module; waits for it and
// reads the board information again. Clears every pending flag. Each part is reported
// for what it did: a refused EEPROM does not hide a firmware that was taken.
// False when the module refused an activation ("ERR"), did not come back after the
// restart, or failed its identity check afterwards.
bool ActivateUpdate(Maintenance& m, ActivationReport* report = nullptr);

// The lines that tell the person what to do after a firmware or EEPROM upload.
void ShowActivateHints(Maintenance& m);

}  // namespace zarvox
