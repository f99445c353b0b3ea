#pragma once

#include "link/midi_result.h"

#include <rtmidi/RtMidi.h>

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace zarvox {

class TMidiInput;
class TSysExData;

enum class MidiDirection { Input, Output };

// One RtMidi object: a set's probe, or one opening of a port (a fresh object per opening,
// since ALSA cannot reopen a closed port on the same object).
class MidiPortLink {
public:
  // Throws RtMidiError when the service refuses a client (no ALSA sequencer device).
  MidiPortLink(MidiDirection direction, RtMidi::Api api);
  ~MidiPortLink();
  MidiPortLink(const MidiPortLink&) = delete;
  MidiPortLink& operator=(const MidiPortLink&) = delete;

  // Null once released.
  RtMidi* rtMidi() const;
  RtMidi::Api api() const { return api_; }
  RtMidiIn* input() const { return in_.get(); }
  RtMidiOut* output() const { return out_.get(); }
  // Frees the RtMidi object (and its client) while the link stays in the list.
  void releaseRtMidi();

  // The error RtMidi reported since the last call (RtMidi reports within the call that
  // failed), as a result code; clears it.
  uint32_t takeResult();
  const std::string& lastErrorText() const { return errorText_; }

  // Filled when the link is an open port.
  int32_t index = -1;
  QString name;
  std::string peerName;
  uint64_t serial = 0;
  std::atomic<bool> lost = false;

  // Where an input port's messages go. Published before the port opens: RtMidi's thread
  // already runs, and JACK's own synchronisation is invisible to the thread sanitizer.
  struct Route {
    TMidiInput* receiver;
    int32_t index;
    uint64_t epoch;
    std::shared_ptr<TSysExData> buffer;
  };
  void setRoute(Route r);
  const Route* route() const { return route_.load(std::memory_order_acquire); }

private:
  static void onError(RtMidiError::Type type, const std::string& text, void* self);

  RtMidi::Api api_;
  std::unique_ptr<Route> routeStorage_;
  std::atomic<const Route*> route_ = nullptr;
  uint32_t result_ = kMidiOk;
  std::string errorText_;
  // Last members: the RtMidi object goes first, so no callback can reach a half-gone link.
  std::unique_ptr<RtMidiIn> in_;
  std::unique_ptr<RtMidiOut> out_;
};

uint32_t midiResultFor(RtMidiError::Type type);

}  // namespace zarvox
