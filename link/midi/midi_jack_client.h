#pragma once

#include "link/midi/midi_message_ring.h"
#include "link/midi/midi_port_basics.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

namespace zarvox {

class MidiJackPort;

// The one JACK client that carries every open port of this program. JACK wakes each
// client once per period, so a client per port (RtMidi's way) costs CPU for nothing.
// Opened with the first port, closed with the last.
class MidiJackClient {
public:
  // Null (with the reason in `error`) when no JACK server takes a client.
  static std::shared_ptr<MidiJackClient> shared(std::string& error);
  ~MidiJackClient();
  MidiJackClient(const MidiJackClient&) = delete;
  MidiJackClient& operator=(const MidiJackClient&) = delete;

  _jack_client* handle() const { return client_; }
  // False once the server shut the client down.
  bool running() const { return !shutDown_.load(std::memory_order_acquire); }

  void add(MidiJackPort* port);
  // After this the process thread does not touch the port any more.
  void remove(MidiJackPort* port);
  // Returns once the process thread ran `periods` whole periods from now; at once when
  // the server stopped, after a while when it stalls.
  void awaitPeriods(int periods) const;
  // Periods the process thread has run since the client opened.
  uint64_t periodsDone() const { return periodsDone_.load(std::memory_order_acquire); }

private:
  explicit MidiJackClient(_jack_client* client) : client_(client) {}
  static int onProcess(uint32_t frames, void* self);
  static void onShutdown(void* self);

  _jack_client* client_;
  std::atomic<bool> shutDown_ = false;
  std::atomic<uint64_t> periodsDone_ = 0;
  // Held by the process thread for a period, by the user-interface thread for a list edit.
  std::mutex portsMutex_;
  std::vector<MidiJackPort*> ports_;
};

// One registered port of the shared client, connected to the peer's port. An input hands
// each whole message to its link's route; an output sends what send() queued.
class MidiJackPort {
public:
  // Null (with the reason in `error`) when the port cannot be made or connected.
  // `serial` names our port; `route` is the owning link's and outlives the port.
  static std::unique_ptr<MidiJackPort> open(MidiDirection direction, uint64_t serial, const std::string& peerName,
                                            const MidiRouteSlot& route, std::string& error);
  ~MidiJackPort();
  MidiJackPort(const MidiJackPort&) = delete;
  MidiJackPort& operator=(const MidiJackPort&) = delete;

  // Output: queues one event for the next period; waits a while when the queue is full.
  bool send(const uint8_t* data, size_t size, std::string& error);

  // Process thread.
  void process(uint32_t frames);

private:
  MidiJackPort(std::shared_ptr<MidiJackClient> client, _jack_port* port, MidiDirection direction,
               const MidiRouteSlot& route);
  void receive(const uint8_t* data, size_t size);
  void deliver(const std::vector<unsigned char>& bytes);
  void transmit(void* buffer);

  std::shared_ptr<MidiJackClient> client_;
  _jack_port* port_;
  bool input_;
  const MidiRouteSlot& route_;
  // Input: a SysEx that arrives in several events is joined here.
  std::vector<unsigned char> sysEx_;
  bool inSysEx_ = false;
  bool sysExTooLong_ = false;
  // Output.
  MidiMessageRing ring_;
};

}  // namespace zarvox
