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

// While one lives, the module restarts at the program's request (a reboot, the DSP leaving
// its MIDI mode): its ports going away is logged once as information and does not end the
// link; the caller closes and reopens the ports. User-interface thread only.
class ExpectedModuleRestart {
public:
  ExpectedModuleRestart();
  ~ExpectedModuleRestart();
  ExpectedModuleRestart(const ExpectedModuleRestart&) = delete;
  ExpectedModuleRestart& operator=(const ExpectedModuleRestart&) = delete;
};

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
// When the last rescan found no MIDI service: one information line saying why. For the
// places that look for MIDI ports, not for every rescan.
void ReportMidiServiceProblem();

}  // namespace zarvox
