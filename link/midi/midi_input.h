#pragma once

#include "link/midi/midi_devices.h"
#include "link/midi/midi_port_basics.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zarvox {

class TSysExData;

// One received message on its way from the service's thread to the handlers.
struct MidiArrival {
  int32_t index = -1;
  uint64_t epoch = 0;
  std::shared_ptr<TSysExData> buffer;
  std::vector<uint8_t> bytes;
};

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

// The input ports. The service's thread only copies each message and queues it on the
// user-interface thread's ordered queue (link/base/ui_dispatch.h); both handlers run there, in
// arrival order. A separate parsing thread would cost a second wake-up per message.
// Handlers are set on the user-interface thread.
class TMidiInput : public TMidiDevices, public MidiReceiver {
public:
  TMidiInput();
  ~TMidiInput() override;

  // Receives SysEx; timing clock, time code and active sensing are dropped.
  void Open(int32_t aDeviceIndex) override;
  void Close(int32_t aDeviceIndex) override;

  TOnMidiInData OnMidiData() const { return fOnMidiData; }
  TOnSysExData OnSysExData() const { return fOnSysExData; }
  void setOnMidiData(TOnMidiInData handler) { fOnMidiData = std::move(handler); }
  void setOnSysExData(TOnSysExData handler) { fOnSysExData = std::move(handler); }

  // Called on the MIDI service's thread: JACK's process thread, or RtMidi's on ALSA.
  void received(int32_t index, uint64_t epoch, const std::shared_ptr<TSysExData>& buffer,
                const std::vector<unsigned char>& bytes) override;

protected:
  void portsListed() override;

private:
  void deliver(MidiArrival& arrival);

  std::vector<std::shared_ptr<TSysExData>> fSysExData;
  uint64_t epoch_ = 1;
  TOnMidiInData fOnMidiData;
  TOnSysExData fOnSysExData;
  // Messages still queued when the set goes are dropped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace zarvox
