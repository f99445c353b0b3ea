/*
 * Collects SysEx messages across feed calls, keeping a partial message in message_ between them
 * and calling the handler once per message, start and end bytes included.
 */
#include "sysex_assembler.h"

namespace zarvox::sim {

namespace {
constexpr std::uint8_t kFirstRealtime = 0xF8;
}

void SysExAssembler::reset() {
  message_.clear();
  inMessage_ = false;
}

void SysExAssembler::feed(const std::uint8_t* data, std::size_t size, const Handler& onMessage) {
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    if (byte >= kFirstRealtime) continue;
    if (byte == sysex::kStart) {
      message_.assign(1, byte);
      inMessage_ = true;
      continue;
    }
    if (!inMessage_) continue;
    if (byte >= 0x80 && byte != sysex::kEnd) {
      reset();
      continue;
    }
    // Caps a message at 8192 bytes including its end byte; one more byte drops it.
    if (message_.size() >= kMaxMessageSize) {
      reset();
      continue;
    }
    message_.push_back(byte);
    if (byte == sysex::kEnd) {
      onMessage(message_);
      reset();
    }
  }
}

}  // namespace zarvox::sim
