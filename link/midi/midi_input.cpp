/*
 * Carries received MIDI from the service's thread to the user-interface thread: received copies
 * each message into a queued MidiArrival, and deliver drops it when its epoch is stale, or hands
 * SysEx over in pieces through the port's TSysExData, or passes any other message on as a status
 * byte and two data bytes. portsListed runs after each listing: it advances the epoch and gives
 * each index a fresh buffer. Open gives the port's route that epoch and buffer.
 */
#include "link/midi/midi_input.h"

#include "link/base/ui_dispatch.h"
#include "link/midi/midi_port_link.h"

#include <algorithm>
#include <cstring>

namespace zarvox {

void TSysExData::fill(const uint8_t* data, int size) {
  fSysExStream.resize(size);
  std::memcpy(fSysExStream.data(), data, size_t(size));
}

TMidiInput::TMidiInput() : TMidiDevices(MidiDirection::Input) { Rescan(); }

// No port may queue a message once the set is gone.
TMidiInput::~TMidiInput() { releasePorts(); }

void TMidiInput::Open(int32_t aDeviceIndex) {
  openWith(aDeviceIndex, [&](MidiPortLink& link, unsigned number) {
    link.setRoute({this, aDeviceIndex, epoch_, fSysExData[size_t(aDeviceIndex)]});
    link.open(number);
  });
}

void TMidiInput::Close(int32_t aDeviceIndex) {
  if (!IsOpen(aDeviceIndex)) return;
  auto closing = detach(aDeviceIndex);
  // Freeing the link closes the port; messages already queued are still delivered.
  closing.reset();
  SetMidiResult(kMidiOk);
}

void TMidiInput::received(int32_t index, uint64_t epoch, const std::shared_ptr<TSysExData>& buffer,
                          const std::vector<unsigned char>& bytes) {
  UiDispatch::instance().run(
      [this, alive = std::weak_ptr<int>(alive_), arrival = MidiArrival{index, epoch, buffer, bytes}]() mutable {
        if (alive.lock()) deliver(arrival);
      });
}

void TMidiInput::portsListed() {
  ++epoch_;
  fSysExData.clear();
  for (int32_t i = 0; i < count(); ++i) fSysExData.push_back(std::make_shared<TSysExData>());
}

void TMidiInput::deliver(MidiArrival& a) {
  // Messages of a list that Rescan replaced would reach the wrong index.
  if (a.epoch != epoch_) return;
  const auto& b = a.bytes;
  if (b[0] == kSysExStart) {
    for (size_t at = 0; at < b.size(); at += kSysExBufferSize) {
      // Each piece holds at most kSysExBufferSize bytes; only the last may be shorter.
      const int n = int(std::min(b.size() - at, size_t(kSysExBufferSize)));
      a.buffer->fill(b.data() + at, n);
      if (fOnSysExData) fOnSysExData(a.index, a.buffer->SysExStream());
    }
    return;
  }
  // Bytes past the message's end are handed over as 0, so a two-byte message gives aData2 = 0.
  if (fOnMidiData) fOnMidiData(a.index, b[0], b.size() > 1 ? b[1] : 0, b.size() > 2 ? b[2] : 0);
}

}  // namespace zarvox
