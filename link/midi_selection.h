#pragma once

#include <vector>

namespace zarvox {

// The check marks of the MIDI port lists: the record of which ports the link uses.
// Index = port index in MidiInputPorts() / MidiOutputPorts().
struct MidiPortChecks {
  std::vector<bool> inputs;
  std::vector<bool> outputs;
};

MidiPortChecks& midiPortChecks();

}  // namespace zarvox
