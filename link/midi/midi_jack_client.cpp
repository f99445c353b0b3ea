#include "link/midi/midi_jack_client.h"

#include "link/base/wait.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <thread>

namespace zarvox {
namespace {

// Holds a few hundred upload messages; one message is at most one 8192-byte piece.
constexpr size_t kOutputRingSize = 64 * 1024;
// A peer that never ends its SysEx must not make us collect for ever.
constexpr size_t kMaxSysExSize = 1024 * 1024;
// How long send() waits for the process thread to make room, and closing for the queued
// messages to go out, in milliseconds.
constexpr int kRoomWaitMs = 1000;
// How long a wait for periods lasts when the server stalls, in milliseconds.
constexpr int kStallWaitMs = 200;

// Polls the process thread's progress until `done` or the time-out.
template <typename Done>
void pollUntil(Done done, int timeoutMs) {
  const Deadline deadline(timeoutMs);
  while (!done() && !deadline.passed()) std::this_thread::sleep_for(std::chrono::microseconds(250));
}

// Timing clock, time code and active sensing are of no use to the editor.
bool dropped(uint8_t status) { return status == 0xF8 || status == 0xF1 || status == 0xFE; }

}  // namespace

std::shared_ptr<MidiJackClient> MidiJackClient::shared(std::string& error) {
  static std::mutex mutex;
  static std::weak_ptr<MidiJackClient> current;
  std::lock_guard lock(mutex);
  if (auto existing = current.lock()) {
    if (existing->running()) return existing;
    // A stopped server's client is closed before any client of a new server opens.
    error = "the JACK server stopped";
    return nullptr;
  }
  jack_status_t status{};
  jack_client_t* client = jack_client_open(kMidiClientName, JackNoStartServer, &status);
  if (!client) {
    error = "no JACK server running";
    return nullptr;
  }
  std::shared_ptr<MidiJackClient> made(new MidiJackClient(client));
  jack_set_process_callback(client, &MidiJackClient::onProcess, made.get());
  jack_on_shutdown(client, &MidiJackClient::onShutdown, made.get());
  if (jack_activate(client) != 0) {
    error = "JACK did not activate the client";
    return nullptr;
  }
  current = made;
  return made;
}

MidiJackClient::~MidiJackClient() {
  // Stops the process thread before anything here goes.
  jack_client_close(client_);
}

void MidiJackClient::add(MidiJackPort* port) {
  std::lock_guard lock(portsMutex_);
  ports_.push_back(port);
}

void MidiJackClient::remove(MidiJackPort* port) {
  std::lock_guard lock(portsMutex_);
  std::erase(ports_, port);
}

void MidiJackClient::awaitPeriods(int periods) const {
  const uint64_t until = periodsDone_.load(std::memory_order_acquire) + uint64_t(periods) + 1;
  pollUntil([&] { return !running() || periodsDone_.load(std::memory_order_acquire) >= until; }, kStallWaitMs);
}

int MidiJackClient::onProcess(jack_nframes_t frames, void* self) {
  auto* client = static_cast<MidiJackClient*>(self);
  {
    std::lock_guard lock(client->portsMutex_);
    for (auto* port : client->ports_) port->process(frames);
  }
  client->periodsDone_.fetch_add(1, std::memory_order_release);
  return 0;
}

void MidiJackClient::onShutdown(void* self) {
  static_cast<MidiJackClient*>(self)->shutDown_.store(true, std::memory_order_release);
}

std::unique_ptr<MidiJackPort> MidiJackPort::open(MidiDirection direction, uint64_t serial,
                                                 const std::string& peerName, const MidiRouteSlot& route,
                                                 std::string& error) {
  auto client = MidiJackClient::shared(error);
  if (!client) return nullptr;
  const bool input = direction == MidiDirection::Input;
  const std::string name = (input ? "in-" : "out-") + std::to_string(serial);
  jack_port_t* port = jack_port_register(client->handle(), name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                         input ? JackPortIsInput : JackPortIsOutput, 0);
  if (!port) {
    error = "JACK refused the port " + name;
    return nullptr;
  }
  std::unique_ptr<MidiJackPort> made(new MidiJackPort(client, port, direction, route));
  client->add(made.get());
  const char* own = jack_port_name(port);
  const char* peer = peerName.c_str();
  const int r = input ? jack_connect(client->handle(), peer, own) : jack_connect(client->handle(), own, peer);
  if (r != 0 && r != EEXIST) {
    error = "JACK cannot connect to " + peerName;
    return nullptr;
  }
  return made;
}

MidiJackPort::MidiJackPort(std::shared_ptr<MidiJackClient> client, jack_port_t* port, MidiDirection direction,
                           const MidiRouteSlot& route)
    : client_(std::move(client)),
      port_(port),
      input_(direction == MidiDirection::Input),
      route_(route),
      ring_(input_ ? 0 : kOutputRingSize) {
  if (input_) sysEx_.reserve(kSysExBufferSize);
}

MidiJackPort::~MidiJackPort() {
  if (!input_) {
    // Readers read an output's buffer until JACK has taken the port out of the graph, and
    // only the process thread clears it: first let the queue go out and a period clear the
    // buffer, or the peer gets the last messages again and again.
    pollUntil([&] { return !client_->running() || ring_.empty(); }, kRoomWaitMs);
    client_->awaitPeriods(1);
  }
  client_->remove(this);
  jack_port_unregister(client_->handle(), port_);
}

bool MidiJackPort::send(const uint8_t* data, size_t size, std::string& error) {
  if (input_ || sizeof(uint32_t) + size > ring_.capacity()) {
    error = "message too long for JACK";
    return false;
  }
  // A stopped server ends the wait at once.
  pollUntil([&] { return !client_->running() || ring_.fits(size); }, kRoomWaitMs);
  if (!client_->running() || !ring_.fits(size)) {
    error = "the JACK server takes no more messages";
    return false;
  }
  ring_.push(data, size);
  return true;
}

void MidiJackPort::process(jack_nframes_t frames) {
  void* buffer = jack_port_get_buffer(port_, frames);
  if (!buffer) return;
  if (!input_) {
    transmit(buffer);
    return;
  }
  const uint32_t n = jack_midi_get_event_count(buffer);
  for (uint32_t i = 0; i < n; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) == 0 && event.size > 0) receive(event.buffer, event.size);
  }
}

void MidiJackPort::transmit(void* buffer) {
  jack_midi_clear_buffer(buffer);
  int written = 0;
  for (long size; (size = ring_.nextSize()) >= 0;) {
    jack_midi_data_t* to = jack_midi_event_reserve(buffer, 0, size_t(size));
    if (!to) {
      // What does not fit into a period's empty buffer never will; the rest waits a period.
      if (written > 0) return;
      ring_.pop(nullptr);
      continue;
    }
    ring_.pop(to);
    ++written;
  }
}

void MidiJackPort::receive(const uint8_t* data, size_t size) {
  const uint8_t status = data[0];
  if (dropped(status)) return;
  if (inSysEx_) {
    if (status < 0x80 || status == kSysExEnd) {
      if (sysEx_.size() + size > kMaxSysExSize) sysExTooLong_ = true;
      if (!sysExTooLong_) sysEx_.insert(sysEx_.end(), data, data + size);
      if (data[size - 1] != kSysExEnd) return;
      if (!sysExTooLong_) deliver(sysEx_);
      inSysEx_ = false;
      return;
    }
    // Real-time messages may come between the pieces; any other status ends the SysEx unfinished.
    if (status < 0xF8) inSysEx_ = false;
  }
  if (status == kSysExStart && data[size - 1] != kSysExEnd) {
    sysEx_.assign(data, data + size);
    inSysEx_ = true;
    sysExTooLong_ = false;
    return;
  }
  deliver(std::vector<unsigned char>(data, data + size));
}

void MidiJackPort::deliver(const std::vector<unsigned char>& bytes) {
  if (const auto* route = route_.get()) route->receiver->received(route->index, route->epoch, route->buffer, bytes);
}

}  // namespace zarvox
