#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zarvox {

// Joins the events of one input port into whole messages: a SysEx may come in several
// events, with real-time bytes between its pieces. Drops timing clock, time code and
// active sensing, which the editor has no use for.
class MidiMessageJoiner {
public:
  using Sink = std::function<void(const std::vector<unsigned char>& message)>;
  // A peer that never ends its SysEx must not make us collect for ever.
  static constexpr size_t kMaxSysExSize = 1024 * 1024;

  explicit MidiMessageJoiner(Sink sink, size_t maxSysEx = kMaxSysExSize);

  // One event as the service delivered it; an empty one is ignored.
  void feed(const uint8_t* data, size_t size);
  // Forgets a SysEx begun: events in between were lost.
  void reset();

private:
  Sink sink_;
  size_t maxSysEx_;
  std::vector<unsigned char> sysEx_;
  std::vector<unsigned char> single_;
  bool inSysEx_ = false;
  bool tooLong_ = false;
};

}  // namespace zarvox
