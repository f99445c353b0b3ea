/*
 * Holds one serial upload: begin sets the expected sum and marks the buffer not good, put fills
 * it, finish compares the sums, and store copies a good buffer to flash.
 */
#include "upload_buffer.h"

#include <numeric>
#include <string>

namespace zarvox::sim {

void UploadBuffer::begin(std::uint16_t expectedSum) {
  expectedSum_ = expectedSum;
  good_ = false;
}

std::uint16_t UploadBuffer::receivedSum() const {
  // Summed as unsigned and cut to 16 bits: 4096 bytes of FF sum to 1044480, which leaves F000.
  return static_cast<std::uint16_t>(std::accumulate(data_.begin(), data_.end(), 0u));
}

bool UploadBuffer::finish() {
  good_ = receivedSum() == expectedSum_;
  return good_;
}

Reply UploadBuffer::store(std::string_view argument) {
  // The range is checked first, so a bad block number is reported even when no block was received.
  const auto block = CommandInterpreter::parseDecimal(argument, ModuleState::kWriteBlockCount - 1);
  if (!block) return Reply::error("block out of range");
  if (!good_) return Reply::error("no block received");
  state_.writeFlash(*block * kSize, data_.data(), kSize);
  // The buffer stays: a store whose answer got lost may be repeated.
  return Reply::line(std::to_string(*block));
}

}  // namespace zarvox::sim
