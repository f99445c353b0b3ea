#pragma once

#include "sysex_codec.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <jack/ringbuffer.h>
#include <memory>
#include <string>

struct _jack_client;
struct _jack_port;

namespace zarvox::sim {

// jack_client_open without starting a server. A server busy with clients that come and go
// refuses one now and then (JackServerError): that is tried again, a missing server is not.
_jack_client* openJackClient(const char* name, int& status);

// One JACK client with one MIDI port, input or output. Closing it closes the client
// first, so its process callback has stopped before what it reads (the ring, the
// receiver's context) goes away: RtMidi's JACK output frees its ring while the
// callback may still be reading it, which crashed the module now and then on exit.
class JackMidiPort {
public:
  // Called on JACK's process thread with each event's bytes: copy and return.
  using Receiver = void (*)(const std::uint8_t* data, std::size_t size, void* context);

  static std::unique_ptr<JackMidiPort> openInput(const char* clientName, const std::string& portName, Receiver receiver,
                                                 void* context, QString* error);
  static std::unique_ptr<JackMidiPort> openOutput(const char* clientName, const std::string& portName, QString* error);
  ~JackMidiPort();
  JackMidiPort(const JackMidiPort&) = delete;
  JackMidiPort& operator=(const JackMidiPort&) = delete;

  // Output only: queues the message for the next cycles; never waits.
  bool send(const sysex::Message& message, QString* error);
  // Connects this port with another by its full name ("client:port"), in this port's direction.
  bool connect(const std::string& otherPort);

private:
  JackMidiPort() = default;
  bool open(const char* clientName, const std::string& portName, bool output, QString* error);
  static int process(std::uint32_t frames, void* self);
  void drainOutput(std::uint32_t frames);
  void deliverInput(std::uint32_t frames);

  _jack_client* client_ = nullptr;
  _jack_port* port_ = nullptr;
  jack_ringbuffer_t* ring_ = nullptr;
  Receiver receiver_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace zarvox::sim
