#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zarvox {

class TSysExData;

// One received message on its way from RtMidi's thread to the handlers.
struct MidiArrival {
  int32_t index = -1;
  uint64_t epoch = 0;
  std::shared_ptr<TSysExData> buffer;
  std::vector<uint8_t> bytes;
};

// Hands messages from RtMidi's threads (on JACK the realtime process thread) to one
// thread of ours that delivers them in arrival order. push() only copies and wakes.
class MidiDelivery {
public:
  explicit MidiDelivery(std::function<void(MidiArrival&)> deliver);
  ~MidiDelivery();
  MidiDelivery(const MidiDelivery&) = delete;
  MidiDelivery& operator=(const MidiDelivery&) = delete;

  void push(MidiArrival&& arrival);
  bool onDeliveryThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
  void run();

  std::function<void(MidiArrival&)> deliver_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<MidiArrival> queue_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace zarvox
