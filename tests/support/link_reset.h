#pragma once

#include "link/base/link_state.h"
#include "link/midi/midi_ports.h"
#include "link/midi_port_management.h"
#include "link/serial/serial_line.h"

#include <QtGlobal>

namespace zarvox::test {

// Leaves the process-wide link state as a test found it: both links closed, the serial
// device gone, the flags down, the test's port variables unset. With MIDI, the port sets
// also let go of the MIDI service: libjack fails closing a client of a server that is gone,
// so this runs before the test's JackServer stops (declare it after the server).
// Not touching the MIDI port sets without MIDI keeps a serial test from listing ports.
enum class LinkPorts { Serial, SerialAndMidi };

inline void resetLink(LinkPorts ports = LinkPorts::Serial) {
  CloseMidiPorts();
  CloseFtdiDevice();
  if (ports == LinkPorts::SerialAndMidi) {
    MidiInputPorts().Release();
    MidiOutputPorts().Release();
  }
  auto& s = linkState();
  s.FtdiDevice.reset();
  s.Connected = false;
  s.MidiOpen = false;
  qunsetenv("ZARVOX_SERIAL_PORTS");
  qunsetenv("ZARVOX_MIDI_API");
}

// resetLink() when it goes out of scope.
class LinkReset {
public:
  explicit LinkReset(LinkPorts ports = LinkPorts::Serial) : ports_(ports) {}
  ~LinkReset() { resetLink(ports_); }
  LinkReset(const LinkReset&) = delete;
  LinkReset& operator=(const LinkReset&) = delete;

private:
  LinkPorts ports_;
};

}  // namespace zarvox::test
