/*
 * Turns a result code into short text for messages: the RtMidi-derived codes 0 to 11 and the
 * layer's own 100 and 101 each have fixed words.
 */
#include "link/midi/midi_result.h"

namespace zarvox {

QString midiResultText(uint32_t code) {
  switch (code) {
    case kMidiOk: return QStringLiteral("success");
    case kMidiWarning: return QStringLiteral("warning");
    case kMidiDebugWarning: return QStringLiteral("debug warning");
    case kMidiUnspecified: return QStringLiteral("unspecified error");
    case kMidiNoDevicesFound: return QStringLiteral("no devices found");
    case kMidiInvalidDevice: return QStringLiteral("invalid device");
    case kMidiMemoryError: return QStringLiteral("out of memory");
    case kMidiInvalidParameter: return QStringLiteral("invalid parameter");
    case kMidiInvalidUse: return QStringLiteral("invalid use");
    case kMidiDriverError: return QStringLiteral("driver error");
    case kMidiSystemError: return QStringLiteral("system error");
    case kMidiThreadError: return QStringLiteral("thread error");
    case kMidiPortNotFound: return QStringLiteral("port not found");
    case kMidiPortLost: return QStringLiteral("port lost");
  }
  // Codes outside the enum, such as 42, fall through the switch and read "error 42" rather than
  // failing.
  return QStringLiteral("error %1").arg(code);
}

}  // namespace zarvox
