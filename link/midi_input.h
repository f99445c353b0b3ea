#pragma once

#include "link/midi_devices.h"

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zarvox {

class MidiDelivery;
struct MidiArrival;

inline constexpr int kSysExBufferSize = 8192;

// The SysEx receive buffer of one input port: a message longer than kSysExBufferSize
// reaches the handler in pieces of at most that size, each handed over from here.
class TSysExData {
public:
  TSysExData() { fSysExStream.reserve(kSysExBufferSize); }
  // The piece being delivered. A handler may keep a copy; the buffer then detaches.
  const QByteArray& SysExStream() const { return fSysExStream; }
  void fill(const uint8_t* data, int size);

private:
  QByteArray fSysExStream;
};

using TOnMidiInData = std::function<void(int32_t aDeviceIndex, uint8_t aStatus, uint8_t aData1, uint8_t aData2)>;
// aStream holds exactly the received bytes and is valid only during the call.
using TOnSysExData = std::function<void(int32_t aDeviceIndex, const QByteArray& aStream)>;

// The input ports. Both handlers run on one delivery thread of the set, in arrival order,
// never overlapping. After a setter returns, the previous handler is not running and is
// not called again.
class TMidiInput : public TMidiDevices {
public:
  TMidiInput();
  ~TMidiInput() override;

  // Receives SysEx; timing clock, time code and active sensing are dropped.
  void Open(int32_t aDeviceIndex) override;
  void Close(int32_t aDeviceIndex) override;

  TOnMidiInData OnMidiData() const;
  TOnSysExData OnSysExData() const;
  void setOnMidiData(TOnMidiInData handler);
  void setOnSysExData(TOnSysExData handler);

  // Called by RtMidi's input thread.
  void received(int32_t index, uint64_t epoch, const std::shared_ptr<TSysExData>& buffer,
                const std::vector<unsigned char>& bytes);

protected:
  void portsListed() override;

private:
  void deliver(MidiArrival& arrival);
  std::unique_lock<std::mutex> handlerLock() const;

  std::vector<std::shared_ptr<TSysExData>> fSysExData;
  std::atomic<uint64_t> epoch_ = 1;
  // Held while a handler runs.
  mutable std::mutex callMutex_;
  TOnMidiInData fOnMidiData;
  TOnSysExData fOnSysExData;
  std::unique_ptr<MidiDelivery> delivery_;
};

}  // namespace zarvox
