#pragma once

namespace zarvox {

class Maintenance;

// Standing notices of the panel's message field.
void ShowWaitMinutes(Maintenance& m, int minutes);
void ShowWaitSeconds(Maintenance& m, int seconds);
// After an SD-card update the module's USB MIDI port comes back as a new device.
void ShowUsbMidiHint(Maintenance& m);

}  // namespace zarvox
