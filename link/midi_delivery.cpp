/*
 * Hands arrivals to the deliver function on a thread of its own, in push order. push queues under
 * the mutex and wakes the thread, which calls deliver with the lock released, so pushes never wait
 * on a delivery.
 */
#include "link/midi_delivery.h"

namespace zarvox {

MidiDelivery::MidiDelivery(std::function<void(MidiArrival&)> deliver)
    : deliver_(std::move(deliver)), thread_([this] { run(); }) {}

MidiDelivery::~MidiDelivery() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void MidiDelivery::push(MidiArrival&& arrival) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(arrival));
  }
  wake_.notify_one();
}

void MidiDelivery::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    // Stopping drops any arrivals still queued.
    if (stop_) return;
    MidiArrival arrival = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    deliver_(arrival);
    lock.lock();
  }
}

}  // namespace zarvox
