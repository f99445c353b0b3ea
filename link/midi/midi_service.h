#pragma once

#include "link/midi/midi_jack_watch.h"
#include "link/midi/midi_port_link.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace zarvox {

enum class MidiApiChoice { Automatic, Alsa, Jack };

// "alsa" or "jack" in any case; anything else chooses automatically.
MidiApiChoice midiApiChoiceFromText(const QString& text);
// ZARVOX_MIDI_API when set, else the setting MidiApi.
MidiApiChoice chosenMidiApi();

// The name a user recognises. ALSA: RtMidi's "client:port 20:0" without the client:port
// numbers, which change each time a device appears; JACK: the full "client:port" name.
QString stableMidiPortName(const std::string& rawName, RtMidi::Api api);
// Ports of this program's own clients (its open ports, other instances) are not listed.
bool isOwnMidiPort(const std::string& rawName);

// The MIDI service a set enumerates with: the ALSA sequencer where it exists, JACK otherwise.
struct MidiService {
  RtMidi::Api api = RtMidi::UNSPECIFIED;
  // ALSA: lists the ports; let go after listing.
  std::unique_ptr<MidiPortLink> probe;
  bool available = false;
  // JACK: lists the ports and reports those that go away.
  std::unique_ptr<MidiJackWatch> watch;
  QString problem;  // why there is none: "No MIDI service (JACK: no server running)",
                    // or "(JACK: the server does not answer)" for one that stopped; empty when there is one

  // The platform's names of the ports the set can open, in the platform's order. ALSA
  // lists on `alsaLink` (a port's number is its place in that object's list).
  std::vector<std::string> portNames(MidiDirection direction, MidiPortLink* alsaLink) const;
};

MidiService connectMidiService(MidiDirection direction, MidiJackWatch::Handler onJackChange);

}  // namespace zarvox
