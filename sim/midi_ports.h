#pragma once

#include "jack_midi_port.h"
#include "sysex_codec.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <rtmidi/RtMidi.h>
#include <string>

namespace zarvox::sim {

// The module's virtual MIDI input and output, both named alike. Each direction is its
// own client, so the program lists "<client>:NAME" in both of its lists. On JACK the
// ports are our own clients (JackMidiPort); on ALSA they are RtMidi's. Not safe to
// share between threads; the owner serialises open, close and send.
class MidiPorts {
public:
  static constexpr const char* kInClientName = "zarvox5-sim-in";
  static constexpr const char* kOutClientName = "zarvox5-sim-out";
  // Called on the MIDI service's thread (JACK's realtime one): copy and return.
  using Receiver = void (*)(const std::uint8_t* data, std::size_t size, void* context);

  MidiPorts(RtMidi::Api api, std::string portName, Receiver receiver, void* context);
  ~MidiPorts();
  MidiPorts(const MidiPorts&) = delete;
  MidiPorts& operator=(const MidiPorts&) = delete;

  bool open(QString* error);
  // Removes both ports and their clients, as a device that is unplugged.
  void close();
  bool isOpen() const { return (in_ && out_) || (jackIn_ && jackOut_); }
  bool send(const sysex::Message& message, QString* error);

  static QString apiName(RtMidi::Api api);

private:
  static void onInput(double timeStamp, std::vector<unsigned char>* message, void* self);

  const RtMidi::Api api_;
  const std::string portName_;
  const Receiver receiver_;
  void* const context_;
  std::unique_ptr<RtMidiIn> in_;
  std::unique_ptr<RtMidiOut> out_;
  std::unique_ptr<JackMidiPort> jackIn_;
  std::unique_ptr<JackMidiPort> jackOut_;
};

}  // namespace zarvox::sim
