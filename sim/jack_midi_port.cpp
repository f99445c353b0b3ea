/*
 * Wraps one JACK MIDI port, each with a client of its own. An output port owns a ring buffer: send
 * writes a size-prefixed message from the caller's thread, and the process callback moves whole
 * messages into the port's buffer each cycle. An input port has no ring and hands every non-empty
 * event, with its context, to the receiver from inside the process callback. Whether ring_ is set
 * is what tells the two kinds apart in process and connect.
 */
#include "jack_midi_port.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

namespace zarvox::sim {

namespace {
// Many block replies (about 4.7 KB each) fit while the server is slow to take them.
constexpr std::size_t kRingSize = 256 * 1024;
constexpr int kOpenAttempts = 3;
constexpr auto kRetryPause = std::chrono::milliseconds(100);
}  // namespace

_jack_client* openJackClient(const char* name, int& status) {
  for (int attempt = 1;; ++attempt) {
    jack_status_t got{};
    jack_client_t* client = jack_client_open(name, JackNoStartServer, &got);
    status = int(got);
    // Only a server error is retried, up to kOpenAttempts opens with kRetryPause between them. Any
    // other failure, or the last attempt, returns the client or null, with status holding JACK's
    // flags.
    if (client || !(got & JackServerError) || attempt == kOpenAttempts) return client;
    std::this_thread::sleep_for(kRetryPause);
  }
}

std::unique_ptr<JackMidiPort> JackMidiPort::openInput(const char* clientName, const std::string& portName, Receiver receiver,
                                                      void* context, QString* error) {
  std::unique_ptr<JackMidiPort> port(new JackMidiPort);
  port->receiver_ = receiver;
  port->context_ = context;
  // On failure the unique_ptr destroys the port, which closes any client already opened.
  if (!port->open(clientName, portName, false, error)) return nullptr;
  return port;
}

std::unique_ptr<JackMidiPort> JackMidiPort::openOutput(const char* clientName, const std::string& portName, QString* error) {
  std::unique_ptr<JackMidiPort> port(new JackMidiPort);
  port->ring_ = jack_ringbuffer_create(kRingSize);
  if (!port->ring_) {
    *error = QStringLiteral("no memory for the MIDI output ring");
    return nullptr;
  }
  if (!port->open(clientName, portName, true, error)) return nullptr;
  return port;
}

bool JackMidiPort::open(const char* clientName, const std::string& portName, bool output, QString* error) {
  int status = 0;
  client_ = openJackClient(clientName, status);
  if (!client_) {
    *error = QStringLiteral("JACK refused client %1 (status %2)").arg(QLatin1String(clientName)).arg(status);
    return false;
  }
  port_ = jack_port_register(client_, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, output ? JackPortIsOutput : JackPortIsInput, 0);
  if (!port_) {
    *error = QStringLiteral("JACK refused port %1").arg(QString::fromStdString(portName));
    return false;
  }
  if (jack_set_process_callback(client_, &JackMidiPort::process, this) != 0 || jack_activate(client_) != 0) {
    *error = QStringLiteral("JACK did not start client %1").arg(QLatin1String(clientName));
    return false;
  }
  return true;
}

JackMidiPort::~JackMidiPort() {
  // Closing deactivates: no process callback runs after this returns, so the ring can go.
  if (client_) jack_client_close(client_);
  if (ring_) jack_ringbuffer_free(ring_);
}

bool JackMidiPort::send(const sysex::Message& message, QString* error) {
  const auto size = static_cast<std::uint32_t>(message.size());
  // Space for the header and the whole message is checked at once, so a message is never half
  // written.
  if (!ring_ || jack_ringbuffer_write_space(ring_) < sizeof size + size) {
    *error = QStringLiteral("MIDI output ring full");
    return false;
  }
  // The size first, so the reader takes a message only once it is whole.
  char header[sizeof size];
  std::memcpy(header, &size, sizeof size);
  jack_ringbuffer_write(ring_, header, sizeof size);
  jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(message.data()), size);
  return true;
}

bool JackMidiPort::connect(const std::string& otherPort) {
  const char* own = jack_port_name(port_);
  // An output port connects from itself to the other port; an input port connects from the other
  // port to itself.
  const int result = ring_ ? jack_connect(client_, own, otherPort.c_str()) : jack_connect(client_, otherPort.c_str(), own);
  return result == 0;
}

int JackMidiPort::process(std::uint32_t frames, void* self) {
  auto* port = static_cast<JackMidiPort*>(self);
  if (port->ring_)
    port->drainOutput(frames);
  else
    port->deliverInput(frames);
  return 0;
}

void JackMidiPort::drainOutput(std::uint32_t frames) {
  void* buffer = jack_port_get_buffer(port_, frames);
  // The port buffer is cleared every cycle, so events from the last cycle are not sent again.
  jack_midi_clear_buffer(buffer);
  for (;;) {
    std::uint32_t size = 0;
    const std::size_t ready = jack_ringbuffer_read_space(ring_);
    if (ready < sizeof size) return;
    // The size is peeked, not consumed, so a message that does not fit yet stays whole in the
    // ring.
    jack_ringbuffer_peek(ring_, reinterpret_cast<char*>(&size), sizeof size);
    if (ready < sizeof size + size) return;
    // A full port buffer keeps the rest for the next cycle.
    jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, size);
    if (!event) return;
    // Header and body leave the ring only after the event was reserved, each as one event at frame
    // offset 0.
    jack_ringbuffer_read_advance(ring_, sizeof size);
    jack_ringbuffer_read(ring_, reinterpret_cast<char*>(event), size);
  }
}

void JackMidiPort::deliverInput(std::uint32_t frames) {
  void* buffer = jack_port_get_buffer(port_, frames);
  const std::uint32_t count = jack_midi_get_event_count(buffer);
  for (std::uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t event{};
    // The receiver runs on JACK's process thread, once per event in buffer order.
    if (jack_midi_event_get(&event, buffer, i) == 0 && event.size > 0) receiver_(event.buffer, event.size, context_);
  }
}

}  // namespace zarvox::sim
