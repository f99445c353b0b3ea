#pragma once

#include "link/base/ftdi_chip.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace zarvox::fuzz {

// A cable whose module plays the fuzz input: chunks of [length][bytes]. A chunk comes out
// when the program writes while nothing waits, or waits on an empty line; once the input
// is used up the cable goes away, so no wait lasts its whole time-out.
class PlayedChip : public tftdichip {
public:
  PlayedChip(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool createDeviceInfoList() override;
  const std::vector<ftdiDeviceNode>& deviceNodes() const override { return nodes_; }
  bool isPresentBySerial(const QByteArray& serial) override { return serial == "PLAYED"; }
  bool openDeviceBySerial(const QByteArray& serial) override;
  bool resetDevice() override { return open_; }
  void setBaudRate(tftdiBaud) override {}
  void setDataCharacteristics(tftdiBits, tftdiStopBits, tftdiParity) override {}
  void setFlowControl(tftdiFlow, uint8_t, uint8_t) override {}
  int getReceiveQueueStatus() override { return open_ ? int(released_.size()) : 0; }
  bool read(uint8_t& byte) override;
  void write(const QByteArray& bytes) override;
  bool closeDevice() override;
  bool fconnected() const override { return open_; }
  bool waitForData(int ms) override;

private:
  bool releaseChunk();

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  std::deque<uint8_t> released_;
  std::vector<ftdiDeviceNode> nodes_;
  bool open_ = false;
};

}  // namespace zarvox::fuzz
