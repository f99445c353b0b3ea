#pragma once

#include "link/base/ftdi_chip.h"

#include <QByteArray>
#include <chrono>
#include <deque>
#include <functional>

namespace zarvox::test {

// An in-memory cable: what the program writes is recorded and can be answered by a
// responder; received bytes can be queued now or at a later time.
class MemoryChip : public tftdichip {
public:
  using Clock = std::chrono::steady_clock;
  using Responder = std::function<void(MemoryChip& chip, const QByteArray& written)>;

  explicit MemoryChip(int devices = 1);

  void queue(const QByteArray& bytes, int afterMs = 0);
  // Bytes that arrive only once the program has waited for data in vain, at its next
  // full wait: a gap on the wire as long as the program's time-out, whatever the
  // machine's speed.
  void queueAfterAWait(const QByteArray& bytes) { held_ += bytes; }
  // Waits for data (of more than 0 ms) that ended without any.
  int waitsInVain() const { return waitsInVain_; }
  void setResponder(Responder r) { responder_ = std::move(r); }
  QByteArray written() const { return written_; }
  void clearWritten() { written_.clear(); }
  int waitingNow() const;
  QByteArray remaining() const;

  bool createDeviceInfoList() override;
  const std::vector<ftdiDeviceNode>& deviceNodes() const override { return nodes_; }
  bool isPresentBySerial(const QByteArray& serial) override;
  bool openDeviceBySerial(const QByteArray& serial) override;
  bool resetDevice() override;
  void setBaudRate(tftdiBaud baud) override { baud_ = baud; }
  void setDataCharacteristics(tftdiBits, tftdiStopBits, tftdiParity) override {}
  void setFlowControl(tftdiFlow, uint8_t, uint8_t) override {}
  int getReceiveQueueStatus() override { return waitingNow(); }
  bool read(uint8_t& byte) override;
  void write(const QByteArray& bytes) override;
  bool closeDevice() override;
  bool fconnected() const override { return open_; }
  bool waitForData(int ms) override;

  int baud() const { return baud_; }

private:
  struct Pending {
    Clock::time_point at;
    uint8_t byte;
  };
  std::vector<ftdiDeviceNode> nodes_;
  std::deque<Pending> rx_;
  QByteArray written_;
  QByteArray held_;
  int waitsInVain_ = 0;
  // The length of the wait that ended in vain while bytes were held; 0: none yet.
  int heldArmedMs_ = 0;
  Responder responder_;
  int devices_;
  int baud_ = 0;
  bool open_ = false;
};

}  // namespace zarvox::test
