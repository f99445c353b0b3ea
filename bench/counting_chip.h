/*
 * Wraps a serial chip so every call is forwarded unchanged while the bytes read and written are
 * tallied, letting the benches set elapsed time against the wire time of the traffic.
 * countSerialBytes installs the wrapper as the link's device factory, so each device the link
 * makes is counted and the caller's pointer tracks the latest one.
 */
#pragma once

#include "link/base/ftdi_chip.h"
#include "link/base/link_state.h"
#include "link/serial/serial_port_chip.h"

#include <memory>

// Counts the bytes that cross the cable in both directions.
class CountingChip : public zarvox::tftdichip {
public:
  explicit CountingChip(std::unique_ptr<zarvox::tftdichip> inner) : inner_(std::move(inner)) {}

  // Never reset here; a bench zeroes both before the run it times and reads them after.
  qint64 bytesRead = 0;
  qint64 bytesWritten = 0;

  bool createDeviceInfoList() override { return inner_->createDeviceInfoList(); }
  const std::vector<zarvox::ftdiDeviceNode>& deviceNodes() const override { return inner_->deviceNodes(); }
  bool isPresentBySerial(const QByteArray& s) override { return inner_->isPresentBySerial(s); }
  bool openDeviceBySerial(const QByteArray& s) override {
    // onLost_ is handed to the inner chip before it opens, so a loss the inner chip reports still
    // reaches the handler set on this wrapper.
    inner_->setLostHandler(onLost_);
    return inner_->openDeviceBySerial(s);
  }
  bool resetDevice() override { return inner_->resetDevice(); }
  void setBaudRate(zarvox::tftdiBaud b) override { inner_->setBaudRate(b); }
  void setDataCharacteristics(zarvox::tftdiBits b, zarvox::tftdiStopBits s, zarvox::tftdiParity p) override {
    inner_->setDataCharacteristics(b, s, p);
  }
  void setFlowControl(zarvox::tftdiFlow f, uint8_t on, uint8_t off) override { inner_->setFlowControl(f, on, off); }
  int getReceiveQueueStatus() override { return inner_->getReceiveQueueStatus(); }
  bool read(uint8_t& byte) override {
    const bool ok = inner_->read(byte);
    // Only successful reads count: a read that returns false adds nothing.
    bytesRead += ok ? 1 : 0;
    return ok;
  }
  void write(const QByteArray& bytes) override {
    // Counted as the full size of the request before forwarding, whether or not the inner chip
    // delivers it all.
    bytesWritten += bytes.size();
    inner_->write(bytes);
  }
  bool closeDevice() override { return inner_->closeDevice(); }
  bool fconnected() const override { return inner_->fconnected(); }
  bool waitForData(int ms) override { return inner_->waitForData(ms); }

private:
  std::unique_ptr<zarvox::tftdichip> inner_;
};

// Makes every serial device of the link a counting one; `counter` follows the newest.
inline void countSerialBytes(CountingChip*& counter) {
  // counter is captured by reference, so the caller's variable must outlive the factory;
  // withSerialModule clears makeFtdiDevice before its local goes out of scope, and the link owns
  // the chip returned.
  zarvox::linkState().makeFtdiDevice = [&counter] {
    auto chip = std::make_unique<CountingChip>(std::make_unique<zarvox::SerialPortChip>());
    counter = chip.get();
    return chip;
  };
}
