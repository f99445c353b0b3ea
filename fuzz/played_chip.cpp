/*
 * Plays the fuzz input as a cable with one device node: a byte reaches read only after
 * releaseChunk moves a chunk into the queue, which write does on an empty queue and waitForData
 * does until something arrives.
 */
#include "fuzz/played_chip.h"

namespace zarvox::fuzz {

bool PlayedChip::createDeviceInfoList() {
  nodes_ = {{QByteArray("PLAYED"), QByteArray("Played cable"), {}}};
  return true;
}

bool PlayedChip::openDeviceBySerial(const QByteArray& serial) {
  if (open_ || !isPresentBySerial(serial)) return false;
  open_ = true;
  return true;
}

bool PlayedChip::releaseChunk() {
  // The first byte is the length, and a length past the end yields only what remains, so
  // {2,7,8,1,9} releases 7,8 then 9, and the next call returns false.
  if (at_ >= size_) return false;
  const size_t n = data_[at_++];
  for (size_t i = 0; i < n && at_ < size_; ++i) released_.push_back(data_[at_++]);
  return true;
}

bool PlayedChip::read(uint8_t& byte) {
  if (!open_ || released_.empty()) return false;
  byte = released_.front();
  released_.pop_front();
  return true;
}

void PlayedChip::write(const QByteArray&) {
  if (open_ && released_.empty()) releaseChunk();
}

bool PlayedChip::closeDevice() {
  const bool was = open_;
  open_ = false;
  return was;
}

bool PlayedChip::waitForData(int) {
  if (!open_) return false;
  while (released_.empty())
    if (!releaseChunk()) {
      // The module is gone: as a real port reports a pulled cable.
      open_ = false;
      if (onLost_) onLost_(QStringLiteral("input used up"));
      return false;
    }
  return true;
}

}  // namespace zarvox::fuzz
