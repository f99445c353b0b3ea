#pragma once

#include "sysex_codec.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zarvox::sim {

// Gathers SysEx messages from MIDI bytes that may come in any slicing: some
// services hand one message over in several pieces. Realtime bytes may sit inside a
// message; any other status byte ends it unfinished, and so does an overlong one.
class SysExAssembler {
public:
  static constexpr std::size_t kMaxMessageSize = 8192;
  using Handler = std::function<void(const sysex::Message&)>;

  void feed(const std::uint8_t* data, std::size_t size, const Handler& onMessage);
  void reset();

private:
  sysex::Message message_;
  bool inMessage_ = false;
};

}  // namespace zarvox::sim
