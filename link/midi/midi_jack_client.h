#pragma once

#include "link/midi/midi_message_joiner.h"
#include "link/midi/midi_message_ring.h"
#include "link/midi/midi_port_basics.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _jack_client;
struct _jack_port;

namespace zarvox {

class MidiJackPort;

// The one JACK client that carries every open port of this program. JACK wakes each
// client once per period, so a client per port (RtMidi's way) costs CPU for nothing.
// Opened with the first port, closed with the last.
//
// JACK's process thread is realtime: there it only copies events between the ports' rings
// and JACK's buffers - no allocation, no lock, no Qt. A receive thread of ours, woken
// through an eventfd, joins the events into messages and hands them to the ports' routes.
class MidiJackClient {
public:
  // Null (with the reason in `error`) when no JACK server takes a client.
  static std::shared_ptr<MidiJackClient> shared(std::string& error);
  ~MidiJackClient();
  MidiJackClient(const MidiJackClient&) = delete;
  MidiJackClient& operator=(const MidiJackClient&) = delete;

  _jack_client* handle() const { return client_; }
  // False once the server shut the client down, or a call into it was given up on.
  bool running() const { return !shutDown_.load(std::memory_order_acquire) && !abandoned_.load(std::memory_order_acquire); }
  // After a call the server did not answer in time: the client is never used again (its
  // ports still close) and the next port opens on a new client.
  void abandon();

  // False when every slot of the process thread's list is taken.
  bool add(MidiJackPort* port);
  // After this neither the process thread nor the receive thread touches the port.
  void remove(MidiJackPort* port);
  // Returns once the process thread ran `periods` whole periods from now; at once when
  // the server stopped, after a while when it stalls.
  void awaitPeriods(int periods) const;
  // Periods the process thread has run since the client opened.
  uint64_t periodsDone() const { return periodsDone_.load(std::memory_order_acquire); }

  // Called on the process thread as each period's work begins (true) and ends (false);
  // lets a test count what happens in between. Null (the default) calls nothing.
  using ProcessProbe = void (*)(bool inside);
  static void setProcessProbe(ProcessProbe probe);

  // Ports the process thread serves at most; two per module.
  static constexpr size_t kMaxPorts = 64;

private:
  explicit MidiJackClient(_jack_client* client);
  // Opens and activates; runs on a thread of runJackCall's.
  static std::shared_ptr<MidiJackClient> openClient(std::string& error);
  static int onProcess(uint32_t frames, void* self);
  static void onShutdown(void* self);
  void receiveLoop();
  void wakeReceiver();

  _jack_client* client_;
  std::atomic<bool> shutDown_ = false;
  std::atomic<bool> abandoned_ = false;
  std::atomic<uint64_t> periodsDone_ = 0;
  // Odd while the process thread walks the slots: a removed port waits until it is even
  // or has moved on.
  std::atomic<uint64_t> processPasses_ = 0;
  std::array<std::atomic<MidiJackPort*>, kMaxPorts> slots_{};
  // The receive thread's list; never taken by the process thread.
  std::mutex portsMutex_;
  std::vector<MidiJackPort*> ports_;
  int wakeFd_ = -1;
  std::atomic<bool> stopping_ = false;
  std::thread receiver_;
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

  // Process thread: copies this period's events between JACK's buffer and the ring.
  // Returns true when an input queued something for the receive thread.
  bool process(uint32_t frames);
  // Receive thread: joins what the process thread queued and hands it on.
  void drainInput();
  bool isInput() const { return input_; }
  // The port's full name in the graph ("client:port").
  const std::string& fullName() const { return fullName_; }
  // Returns once the client's process thread ran that many whole periods.
  void awaitPeriods(int periods) const;

private:
  MidiJackPort(std::shared_ptr<MidiJackClient> client, _jack_port* port, MidiDirection direction, const MidiRouteSlot& route);
  bool takeEvents(void* buffer);
  void transmit(void* buffer);
  void deliver(const std::vector<unsigned char>& bytes);

  std::shared_ptr<MidiJackClient> client_;
  _jack_port* port_;
  bool input_;
  const MidiRouteSlot& route_;
  // Input: events from the process thread to the receive thread; output: messages from
  // send() to the process thread.
  MidiMessageRing ring_;
  // Input: events the process thread found no room for; the receive thread reports them.
  std::atomic<uint64_t> lostEvents_ = 0;
  uint64_t lostReported_ = 0;
  // Receive thread only.
  MidiMessageJoiner joiner_;
  std::vector<uint8_t> event_;
  std::string fullName_;
};

}  // namespace zarvox
