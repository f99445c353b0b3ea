#pragma once

#include <QString>

namespace zarvox {

// Which ports the MIDI link opened last, so that they can be found again by name after
// the module has rebooted and re-enumerated.
struct MidiPortMemory {
  QString LastMidiInName;
  QString LastMidiOutName;
};
MidiPortMemory& midiPortMemory();

// Fills both check lists from the port sets, all unchecked; clears the reply flag.
void ListMidiPorts();
class MidiPortChecks;

// Checks the module's own port in a list: the last line whose name contains "Zarvox"
// (letter case counts). Returns that line, or -1.
int PreselectModulePort(MidiPortChecks& checks);
// Lists again and checks the module's port in each list.
// Returns whether an input or output line was checked (the dialog then drops its
// selected serial device row).
bool AutoSelectPorts();
// Installs the receive handlers and opens every checked port.
void OpenSelectedMidiPorts();
void CloseMidiPorts();
// Rescans and opens again the ports with the remembered names.
void ReopenMidiPorts();
void ClearMidiSelection();

}  // namespace zarvox
