#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zarvox {

// Whole messages from one writer thread to one reader thread, without locks or allocation
// once made: one side is JACK's realtime process thread. Each message is a 4-byte length and its bytes.
class MidiMessageRing {
public:
  explicit MidiMessageRing(size_t capacity) : bytes_(capacity) {}

  size_t capacity() const { return bytes_.size(); }
  // Writer: the reader has taken everything.
  bool empty() const { return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_relaxed); }
  // Writer: room for a message of `size` bytes now.
  bool fits(size_t size) const {
    return sizeof(uint32_t) + size <=
           capacity() - (head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
  }
  // Writer: false (nothing written) when there is no room.
  bool push(const uint8_t* data, size_t size) {
    if (!fits(size)) return false;
    const size_t head = head_.load(std::memory_order_relaxed);
    const auto length = uint32_t(size);
    copyIn(head, reinterpret_cast<const uint8_t*>(&length), sizeof length);
    copyIn(head + sizeof length, data, size);
    head_.store(head + sizeof length + size, std::memory_order_release);
    return true;
  }

  // Reader: the size of the next whole message, or -1 when there is none.
  long nextSize() const {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (head_.load(std::memory_order_acquire) - tail < sizeof(uint32_t)) return -1;
    uint32_t length = 0;
    copyOut(tail, reinterpret_cast<uint8_t*>(&length), sizeof length);
    return long(length);
  }
  // Reader: copies the next message (of nextSize() bytes) to `to`, or drops it when null.
  void pop(uint8_t* to) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    const long size = nextSize();
    if (size < 0) return;
    if (to) copyOut(tail + sizeof(uint32_t), to, size_t(size));
    tail_.store(tail + sizeof(uint32_t) + size_t(size), std::memory_order_release);
  }

private:
  void copyIn(size_t at, const uint8_t* from, size_t n) {
    const size_t start = at % capacity();
    const size_t first = std::min(n, capacity() - start);
    std::memcpy(bytes_.data() + start, from, first);
    std::memcpy(bytes_.data(), from + first, n - first);
  }
  void copyOut(size_t at, uint8_t* to, size_t n) const {
    const size_t start = at % capacity();
    const size_t first = std::min(n, capacity() - start);
    std::memcpy(to, bytes_.data() + start, first);
    std::memcpy(to + first, bytes_.data(), n - first);
  }

  std::vector<uint8_t> bytes_;
  // Bytes ever written and read; their difference is what the ring holds.
  std::atomic<size_t> head_ = 0;
  std::atomic<size_t> tail_ = 0;
};

}  // namespace zarvox
