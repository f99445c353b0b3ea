#pragma once

#include "link/midi/midi_port_basics.h"
#include "link/midi/midi_result.h"

#include <rtmidi/RtMidi.h>

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace zarvox {

class MidiJackPort;

// One opening of a port (a fresh link per opening, since ALSA cannot reopen a closed port
// on the same RtMidi object), or an ALSA set's probe. On ALSA the link owns an RtMidi
// object; on JACK a port of the program's one JACK client.
class MidiPortLink {
public:
  // Throws RtMidiError when the service refuses a client (no ALSA sequencer device).
  MidiPortLink(MidiDirection direction, RtMidi::Api api);
  ~MidiPortLink();
  MidiPortLink(const MidiPortLink&) = delete;
  MidiPortLink& operator=(const MidiPortLink&) = delete;

  // The RtMidi object on ALSA; null on JACK and once released.
  RtMidi* rtMidi() const;
  RtMidi::Api api() const { return api_; }
  // Connects to the peer port, on ALSA the one at `portNumber` of rtMidi()'s list. An
  // input route is set before. Throws RtMidiError; a JACK failure goes to takeResult().
  void open(unsigned portNumber);
  // Sends one message as it stands; gives the result code.
  uint32_t send(const uint8_t* data, size_t size);
  // Frees the RtMidi object or JACK port while the link stays in the list.
  void releaseClient();
  // On JACK, the open port's full name in the graph; empty otherwise.
  std::string jackPortName() const;
  // On JACK, returns once the program's client ran that many whole periods; at once otherwise.
  void awaitJackPeriods(int periods) const;

  // The error reported since the last call (RtMidi reports within the call that failed),
  // as a result code; clears it.
  uint32_t takeResult();
  const std::string& lastErrorText() const { return errorText_; }

  // Filled when the link is an open port.
  int32_t index = -1;
  QString name;
  std::string peerName;
  uint64_t serial = 0;
  std::atomic<bool> lost = false;

  // Where an input port's messages go; set before open() (midi_port_basics.h says why).
  using Route = MidiRoute;
  void setRoute(Route r) { route_.set(std::move(r)); }
  const Route* route() const { return route_.get(); }

private:
  static void onError(RtMidiError::Type type, const std::string& text, void* self);

  MidiDirection direction_;
  RtMidi::Api api_;
  MidiRouteSlot route_;
  uint32_t result_ = kMidiOk;
  std::string errorText_;
  // Last members: these go first, so no callback can reach a half-gone link.
  std::unique_ptr<RtMidiIn> in_;
  std::unique_ptr<RtMidiOut> out_;
  std::unique_ptr<MidiJackPort> jack_;
};

uint32_t midiResultFor(RtMidiError::Type type);

}  // namespace zarvox
