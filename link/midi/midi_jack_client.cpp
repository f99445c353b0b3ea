#include "link/midi/midi_jack_client.h"

#include "link/base/log.h"
#include "link/base/wait.h"
#include "link/midi/midi_jack_call.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QString>

namespace zarvox {
namespace {

// Holds a few hundred upload messages; one message is at most one 8192-byte piece.
constexpr size_t kOutputRingSize = 64 * 1024;
// Received events waiting for the receive thread: many periods of a busy peer.
constexpr size_t kInputRingSize = 256 * 1024;
// How long send() waits for the process thread to make room, and closing for the queued
// messages to go out, in milliseconds.
constexpr int kRoomWaitMs = 1000;
// How long a wait for periods lasts when the server stalls, in milliseconds.
constexpr int kStallWaitMs = 200;
// How long a removed port waits for the process thread to leave it, at most, in milliseconds.
constexpr int kLeaveWaitMs = 5000;
// The receive thread looks at the stop flag this often, in milliseconds, when nothing wakes it.
constexpr int kReceiverPollMs = 100;

std::atomic<MidiJackClient::ProcessProbe> processProbe = nullptr;

// Polls the process thread's progress until `done` or the time-out.
template <typename Done>
void pollUntil(Done done, int timeoutMs) {
  const Deadline deadline(timeoutMs);
  while (!done() && !deadline.passed()) std::this_thread::sleep_for(std::chrono::microseconds(250));
}

// Timing clock, time code and active sensing are of no use to the editor; dropped before
// they take room in the ring.
bool dropped(uint8_t status) { return status == 0xF8 || status == 0xF1 || status == 0xFE; }

}  // namespace

void MidiJackClient::setProcessProbe(ProcessProbe probe) { processProbe.store(probe, std::memory_order_release); }

MidiJackClient::MidiJackClient(jack_client_t* client) : client_(client) { wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

std::shared_ptr<MidiJackClient> MidiJackClient::openClient(std::string& error) {
  jack_client_t* client = openJackClient(kMidiClientName);
  if (!client) {
    error = "no JACK server running";
    return nullptr;
  }
  // Closed on a thread of its own: a stopped server cannot hold the last port's owner, and
  // the object outlives the close, after which no JACK thread calls into it.
  std::shared_ptr<MidiJackClient> made(new MidiJackClient(client), [](MidiJackClient* c) {
    runJackCall(
        "client close", [c] { delete c; }, {}, kJackAnswerMs, true);
  });
  if (made->wakeFd_ < 0) {
    error = "no eventfd for the MIDI receive thread";
    return nullptr;
  }
  made->receiver_ = std::thread([c = made.get()] { c->receiveLoop(); });
  jack_set_process_callback(client, &MidiJackClient::onProcess, made.get());
  jack_on_shutdown(client, &MidiJackClient::onShutdown, made.get());
  if (jack_activate(client) != 0) {
    error = "JACK did not activate the client";
    return nullptr;
  }
  return made;
}

std::shared_ptr<MidiJackClient> MidiJackClient::shared(std::string& error) {
  static std::mutex mutex;
  static std::weak_ptr<MidiJackClient> current;
  std::lock_guard lock(mutex);
  if (auto existing = current.lock()) {
    if (existing->running()) return existing;
    // A stopped server's client is closed before any client of a new server opens. A client
    // given up on is never used again (it closes with its last port): a new one takes over.
    if (!existing->abandoned_.load(std::memory_order_acquire)) {
      error = "the JACK server stopped";
      return nullptr;
    }
  }
  struct Reply {
    std::shared_ptr<MidiJackClient> client;
    std::string error;
  };
  auto reply = std::make_shared<Reply>();
  // Opening and activating wait for the server; one that ends late is closed at once.
  if (!runJackCall(
          "client open", [reply] { reply->client = openClient(reply->error); }, [reply] { reply->client.reset(); })) {
    error = jackNoAnswerText("client open");
    return nullptr;
  }
  error = reply->error;
  current = reply->client;
  return std::move(reply->client);
}

void MidiJackClient::abandon() { abandoned_.store(true, std::memory_order_release); }

MidiJackClient::~MidiJackClient() {
  // Stops the process thread before anything here goes, then the receive thread.
  jack_client_close(client_);
  stopping_.store(true, std::memory_order_release);
  wakeReceiver();
  if (receiver_.joinable()) receiver_.join();
  if (wakeFd_ >= 0) close(wakeFd_);
}

bool MidiJackClient::add(MidiJackPort* port) {
  {
    std::lock_guard lock(portsMutex_);
    ports_.push_back(port);
  }
  for (auto& slot : slots_) {
    MidiJackPort* empty = nullptr;
    if (slot.compare_exchange_strong(empty, port, std::memory_order_acq_rel)) return true;
  }
  std::lock_guard lock(portsMutex_);
  std::erase(ports_, port);
  return false;
}

void MidiJackClient::remove(MidiJackPort* port) {
  for (auto& slot : slots_) {
    MidiJackPort* expected = port;
    slot.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  }
  // A pass that began before the slot was cleared may still hold the port.
  const uint64_t pass = processPasses_.load(std::memory_order_acquire);
  if (pass % 2 == 1)
    pollUntil([&] { return !running() || processPasses_.load(std::memory_order_acquire) != pass; }, kLeaveWaitMs);
  std::lock_guard lock(portsMutex_);
  std::erase(ports_, port);
}

void MidiJackClient::awaitPeriods(int periods) const {
  const uint64_t until = periodsDone_.load(std::memory_order_acquire) + uint64_t(periods) + 1;
  pollUntil([&] { return !running() || periodsDone_.load(std::memory_order_acquire) >= until; }, kStallWaitMs);
}

int MidiJackClient::onProcess(jack_nframes_t frames, void* self) {
  auto* client = static_cast<MidiJackClient*>(self);
  const auto probe = processProbe.load(std::memory_order_acquire);
  if (probe) probe(true);
  client->processPasses_.fetch_add(1, std::memory_order_acq_rel);
  bool received = false;
  for (auto& slot : client->slots_)
    if (auto* port = slot.load(std::memory_order_acquire)) received = port->process(frames) || received;
  client->processPasses_.fetch_add(1, std::memory_order_acq_rel);
  client->periodsDone_.fetch_add(1, std::memory_order_release);
  if (received) client->wakeReceiver();
  if (probe) probe(false);
  return 0;
}

void MidiJackClient::onShutdown(void* self) {
  static_cast<MidiJackClient*>(self)->shutDown_.store(true, std::memory_order_release);
}

void MidiJackClient::wakeReceiver() {
  // A full counter (never in practice) already means "wake up"; nothing to handle.
  const uint64_t one = 1;
  [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
}

void MidiJackClient::receiveLoop() {
  pollfd wake{wakeFd_, POLLIN, 0};
  while (!stopping_.load(std::memory_order_acquire)) {
    if (poll(&wake, 1, kReceiverPollMs) > 0) {
      uint64_t count = 0;
      [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
    }
    std::lock_guard lock(portsMutex_);
    for (auto* port : ports_)
      if (port->isInput()) port->drainInput();
  }
}

std::unique_ptr<MidiJackPort> MidiJackPort::open(MidiDirection direction, uint64_t serial, const std::string& peerName,
                                                 const MidiRouteSlot& route, std::string& error) {
  auto client = MidiJackClient::shared(error);
  if (!client) return nullptr;
  const bool input = direction == MidiDirection::Input;
  // Named for what it is in a patchbay; a second port of the same kind open at once (a
  // reopen before the old one went) takes its serial as well.
  const std::string plain = input ? "Zarvox in" : "Zarvox out";
  const std::string numbered = plain + ' ' + std::to_string(serial);
  // The calls own what they touch: given up on, they may still end after this returned.
  auto registered = std::make_shared<jack_port_t*>(nullptr);
  auto chosen = std::make_shared<std::string>(plain);
  if (!runJackCall("port registration", [client, plain, numbered, input, registered, chosen] {
        const unsigned long flags = input ? JackPortIsInput : JackPortIsOutput;
        *registered = jack_port_register(client->handle(), plain.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
        if (!*registered) {
          *chosen = numbered;
          *registered = jack_port_register(client->handle(), numbered.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
        }
      })) {
    client->abandon();
    error = jackNoAnswerText("port registration");
    return nullptr;
  }
  jack_port_t* port = *registered;
  const std::string name = *chosen;
  if (!port) {
    error = "JACK refused the port " + name;
    return nullptr;
  }
  std::unique_ptr<MidiJackPort> made(new MidiJackPort(client, port, direction, route));
  if (!client->add(made.get())) {
    error = "more than " + std::to_string(MidiJackClient::kMaxPorts) + " JACK ports open";
    return nullptr;
  }
  const std::string own = jack_port_name(port);
  made->fullName_ = own;
  auto result = std::make_shared<int>(0);
  if (!runJackCall("connect", [client, own, peerName, input, result] {
        *result = input ? jack_connect(client->handle(), peerName.c_str(), own.c_str())
                        : jack_connect(client->handle(), own.c_str(), peerName.c_str());
      })) {
    client->abandon();
    error = jackNoAnswerText("connect");
    return nullptr;
  }
  if (*result != 0 && *result != EEXIST) {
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
      ring_(input_ ? kInputRingSize : kOutputRingSize),
      joiner_([this](const std::vector<unsigned char>& message) { deliver(message); }) {
  if (input_) event_.resize(kInputRingSize);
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
  // A stopped or silent server's client frees its ports as it closes.
  if (!client_->running()) return;
  if (!runJackCall("port unregistration", [client = client_, port = port_] { jack_port_unregister(client->handle(), port); }))
    client_->abandon();
}

void MidiJackPort::awaitPeriods(int periods) const { client_->awaitPeriods(periods); }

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

bool MidiJackPort::process(jack_nframes_t frames) {
  void* buffer = jack_port_get_buffer(port_, frames);
  if (!buffer) return false;
  if (input_) return takeEvents(buffer);
  transmit(buffer);
  return false;
}

bool MidiJackPort::takeEvents(void* buffer) {
  bool queued = false;
  const uint32_t n = jack_midi_get_event_count(buffer);
  for (uint32_t i = 0; i < n; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 || dropped(event.buffer[0])) continue;
    if (ring_.push(event.buffer, event.size))
      queued = true;
    else
      lostEvents_.fetch_add(1, std::memory_order_relaxed);
  }
  return queued;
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

void MidiJackPort::drainInput() {
  for (long size; (size = ring_.nextSize()) >= 0;) {
    ring_.pop(event_.data());
    joiner_.feed(event_.data(), size_t(size));
  }
  const uint64_t lost = lostEvents_.load(std::memory_order_relaxed);
  if (lost != lostReported_) {
    // A SysEx that lost a piece must not reach the parser glued to the next one.
    joiner_.reset();
    LogLine(QStringLiteral("### WARNING: %1 MIDI events lost: the receive queue was full").arg(lost - lostReported_));
    lostReported_ = lost;
  }
}

void MidiJackPort::deliver(const std::vector<unsigned char>& bytes) {
  if (const auto* route = route_.get()) route->receiver->received(route->index, route->epoch, route->buffer, bytes);
}

}  // namespace zarvox
