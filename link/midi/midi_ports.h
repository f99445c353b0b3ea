#pragma once

#include "link/midi/midi_hex_text.h"
#include "link/midi/midi_input.h"
#include "link/midi/midi_output.h"

namespace zarvox {

// The process-wide port sets, made (and so listed) on first use; at exit the input set
// goes first.
TMidiInput& MidiInputPorts();
TMidiOutput& MidiOutputPorts();

}  // namespace zarvox
