#pragma once

#include "command_interpreter.h"
#include "module_state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zarvox::sim {

// The module's receive buffer for serial uploads: "RCB=1" fills it with one block,
// which counts only when its 16-bit sum matches the header's; "WFB=n" then copies it
// into flash block n. The serial side does the byte exchange around it.
class UploadBuffer {
public:
  static constexpr std::size_t kSize = ModuleState::kWriteBlockSize;

  explicit UploadBuffer(ModuleState& state) : state_(state) {}

  // A new block overwrites the buffer, so whatever it held is gone from here on.
  void begin(std::uint16_t expectedSum);
  void put(std::size_t index, std::uint8_t byte) { data_[index] = byte; }
  // After the last byte: whether the sum matched, and the block is kept for WFB.
  bool finish();
  // A block that did not arrive whole.
  void abandon() { good_ = false; }
  std::uint16_t receivedSum() const;

  // "WFB=n": the answer the serial side sends, ended by its prompt.
  Reply store(std::string_view argument);

private:
  ModuleState& state_;
  std::array<std::uint8_t, kSize> data_{};
  std::uint16_t expectedSum_ = 0;
  bool good_ = false;
};

}  // namespace zarvox::sim
