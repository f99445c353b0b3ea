#pragma once

#include "link/base/ftdi_chip.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zarvox {

// A row of the list of attached serial devices the user chooses from.
struct FtdiDeviceRow {
  QByteArray serialNumber;
  QByteArray description;
};

constexpr int kMaxFtdiDevices = 16;
constexpr int kBlockReceiveBufferSize = 8193;

// The process-wide record of the link to the module.
struct LinkState {
  bool FtdiOpen = false;
  bool MidiOpen = false;
  bool Connected = false;
  QString LastSerialReply;
  std::atomic<bool> SysExReplyArrived = false;
  bool MidiInSelected = false;
  bool MidiOutSelected = false;

  std::vector<FtdiDeviceRow> FtdiDevices;
  int FtdiDeviceIndex = -1;
  std::unique_ptr<tftdichip> FtdiDevice;

  std::array<uint8_t, kBlockReceiveBufferSize> BlockReceiveBuffer{};

  // Makes the device object for each device-list refresh; tests put a fake here.
  std::function<std::unique_ptr<tftdichip>()> makeFtdiDevice;

  // The MIDI receive thread writes the reply text; everybody else reads a copy.
  QByteArray sysExReplyText() const;
  void setSysExReplyText(const QByteArray& text);

private:
  mutable std::mutex sysExMutex_;
  QByteArray SysExReplyText_;
};

LinkState& linkState();

// The value hook: every value that either link receives goes through it.
using ParamReceivedHandler = std::function<void(int32_t param, int32_t value)>;
void SetParamReceivedHandler(ParamReceivedHandler handler);
// Safe from any thread; handlers run on the user-interface thread in arrival order.
void OnParamReceived(int32_t param, int32_t value);

}  // namespace zarvox
