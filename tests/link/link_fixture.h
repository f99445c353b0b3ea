/*
 * Supplies the fixtures for link tests. LogCapture attaches itself as a log view for its lifetime
 * and keeps each line, and ValueCapture records every (parameter, value) pair passed to the
 * received-value handler. MemoryLinkTest makes the link state build in-memory chips, opens device
 * 0 unless openLink was cleared, and in TearDown closes the device and drops it along with the
 * factory. A derived fixture can clear openLink in its constructor, which runs before SetUp.
 */
#pragma once

#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/serial/serial_line.h"
#include "tests/link/memory_chip.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace zarvox::test {

// Records the log while it exists.
class LogCapture : public LogView {
public:
  LogCapture() { AttachLogView(this); }
  ~LogCapture() override { DetachLogView(this); }
  void appendLogLine(const QString& line) override { lines.append(line); }
  void clearLogLines() override { lines.clear(); }
  bool has(const QString& line) const { return lines.contains(line); }
  QStringList lines;
};

// Records every value handed to the value hook.
class ValueCapture {
public:
  ValueCapture() {
    SetParamReceivedHandler([this](int32_t p, int32_t v) { values.emplace_back(p, v); });
  }
  // Clears the handler so that it never calls into a destroyed capture.
  ~ValueCapture() { SetParamReceivedHandler({}); }
  std::vector<std::pair<int, int>> values;
};

// A link opened on an in-memory cable, with the log and the values captured.
class MemoryLinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto& s = linkState();
    // The caller of the factory receives the chip it returns; chip only borrows the newest one,
    // and devices must be set before the factory runs.
    s.makeFtdiDevice = [this] {
      auto made = std::make_unique<MemoryChip>(devices);
      chip = made.get();
      return made;
    };
    RefreshFtdiDevices();
    if (openLink) {
      ASSERT_TRUE(OpenFtdiDevice(0));
    }
    s.LastSerialReply.clear();
  }
  void TearDown() override {
    CloseFtdiDevice();
    auto& s = linkState();
    s.FtdiDevice.reset();
    s.makeFtdiDevice = nullptr;
    s.LastSerialReply.clear();
  }

  int devices = 1;
  bool openLink = true;
  MemoryChip* chip = nullptr;
  LogCapture log;
  ValueCapture values;
};

}  // namespace zarvox::test
