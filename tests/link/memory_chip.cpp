#include "tests/link/memory_chip.h"

#include <thread>
#include <utility>

namespace zarvox::test {

MemoryChip::MemoryChip(int devices) : devices_(devices) {}

// Later calls line up behind earlier ones. So queue("A", 100) then queue("B") leaves B unreadable
// until A is due.
void MemoryChip::queue(const QByteArray& bytes, int afterMs) {
  const auto at = Clock::now() + std::chrono::milliseconds(afterMs);
  for (char c : bytes) rx_.push_back({at, static_cast<uint8_t>(c)});
}

// Counts only the due bytes at the front; the first byte that is not due hides every byte behind
// it.
int MemoryChip::waitingNow() const {
  const auto now = Clock::now();
  int n = 0;
  for (const auto& p : rx_) {
    if (p.at > now) break;
    ++n;
  }
  return n;
}

QByteArray MemoryChip::remaining() const {
  QByteArray out;
  for (const auto& p : rx_) out.append(static_cast<char>(p.byte));
  return out;
}

bool MemoryChip::createDeviceInfoList() {
  nodes_.clear();
  for (int i = 0; i < devices_; ++i)
    nodes_.push_back({QByteArray("MEM") + QByteArray::number(i), QByteArray("Memory cable ") + QByteArray::number(i), {}});
  return true;
}

bool MemoryChip::isPresentBySerial(const QByteArray& serial) {
  for (const auto& n : nodes_)
    if (n.serialNumber == serial) return true;
  return false;
}

bool MemoryChip::openDeviceBySerial(const QByteArray& serial) {
  if (open_ || !isPresentBySerial(serial)) return false;
  open_ = true;
  return true;
}

bool MemoryChip::resetDevice() { return open_; }

bool MemoryChip::read(uint8_t& byte) {
  if (!open_ || waitingNow() == 0) return false;
  byte = rx_.front().byte;
  rx_.pop_front();
  return true;
}

// The responder runs after the bytes are recorded, so written() already includes them when it
// looks.
void MemoryChip::write(const QByteArray& bytes) {
  if (!open_) return;
  written_ += bytes;
  if (responder_) responder_(*this, bytes);
}

bool MemoryChip::closeDevice() {
  const bool was = open_;
  open_ = false;
  return was;
}

bool MemoryChip::waitForData(int ms) {
  // The program's next full wait after the one that ended in vain finds the held bytes; a
  // short retry within the same time-out (a millisecond left over) does not.
  if (heldArmedMs_ > 0 && ms >= heldArmedMs_ / 2) {
    queue(std::exchange(held_, {}));
    heldArmedMs_ = 0;
  }
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  if (waitingNow() > 0) return true;
  auto wake = until;
  if (!rx_.empty() && rx_.front().at < wake) wake = rx_.front().at;
  std::this_thread::sleep_until(wake);
  if (waitingNow() > 0) return true;
  // A zero-length poll neither counts as in vain nor arms the held bytes. Only the first empty
  // wait sets the length.
  if (ms > 0) {
    ++waitsInVain_;
    if (!held_.isEmpty() && heldArmedMs_ == 0) heldArmedMs_ = ms;
  }
  return false;
}

}  // namespace zarvox::test
