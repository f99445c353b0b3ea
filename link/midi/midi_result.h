#pragma once

#include <QString>
#include <cstdint>

namespace zarvox {

// Result codes a port set keeps in fMidiResult. 1 to 11 are RtMidi's error types
// (RtMidiError::Type + 1); the codes from 100 are the layer's own.
enum MidiResultCode : uint32_t {
  kMidiOk = 0,
  kMidiWarning = 1,
  kMidiDebugWarning = 2,
  kMidiUnspecified = 3,
  kMidiNoDevicesFound = 4,
  kMidiInvalidDevice = 5,
  kMidiMemoryError = 6,
  kMidiInvalidParameter = 7,
  kMidiInvalidUse = 8,
  kMidiDriverError = 9,
  kMidiSystemError = 10,
  kMidiThreadError = 11,
  kMidiPortNotFound = 100,  // the entry's port is no longer among the platform's ports
  kMidiPortLost = 101,      // the port or the MIDI service went away while it was open
};

QString midiResultText(uint32_t code);

}  // namespace zarvox
