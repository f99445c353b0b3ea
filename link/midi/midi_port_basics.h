#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// What every port shares, below the port link and the JACK client, so that neither of
// them needs the input set or the service: the direction, the client name, the SysEx
// framing, and the route an input's messages take off the service's thread.
namespace zarvox {

enum class MidiDirection { Input, Output };

// The client name of every RtMidi object of this program; JACK names the further clients
// of one name "zarvox5-01", "zarvox5-02" ...
inline constexpr const char* kMidiClientName = "zarvox5";

inline constexpr uint8_t kSysExStart = 0xF0;
inline constexpr uint8_t kSysExEnd = 0xF7;
inline constexpr int kSysExBufferSize = 8192;

class TSysExData;

// Takes an input port's whole messages on the MIDI service's thread (JACK's process
// thread, or RtMidi's on ALSA): a plain virtual call, nothing allocated or locked here.
class MidiReceiver {
public:
  virtual ~MidiReceiver() = default;
  virtual void received(int32_t index, uint64_t epoch, const std::shared_ptr<TSysExData>& buffer,
                        const std::vector<unsigned char>& bytes) = 0;
};

struct MidiRoute {
  MidiReceiver* receiver;
  int32_t index;
  uint64_t epoch;
  std::shared_ptr<TSysExData> buffer;
};

// Where an input port's messages go. Published before the port opens: RtMidi's thread
// already runs, and JACK's own synchronisation is invisible to the thread sanitizer.
class MidiRouteSlot {
public:
  void set(MidiRoute r) {
    storage_ = std::make_unique<MidiRoute>(std::move(r));
    current_.store(storage_.get(), std::memory_order_release);
  }
  // Null until set; read on the service's thread.
  const MidiRoute* get() const { return current_.load(std::memory_order_acquire); }

private:
  std::unique_ptr<MidiRoute> storage_;
  std::atomic<const MidiRoute*> current_ = nullptr;
};

}  // namespace zarvox
