#include "link/midi_input.h"

#include "link/midi_delivery.h"
#include "link/midi_port_link.h"

#include <algorithm>
#include <cstring>

namespace zarvox {
namespace {

constexpr uint8_t kSysExStart = 0xF0;

// On JACK this runs on the realtime process thread: copy and hand on, nothing more.
void onRtMidiMessage(double, std::vector<unsigned char>* message, void* user) {
  const auto* route = static_cast<const MidiPortLink*>(user)->route();
  if (route && message && !message->empty())
    route->receiver->received(route->index, route->epoch, route->buffer, *message);
}

}  // namespace

void TSysExData::fill(const uint8_t* data, int size) {
  fSysExStream.resize(size);
  std::memcpy(fSysExStream.data(), data, size_t(size));
}

TMidiInput::TMidiInput()
    : TMidiDevices(MidiDirection::Input),
      delivery_(std::make_unique<MidiDelivery>([this](MidiArrival& a) { deliver(a); })) {
  Rescan();
}

TMidiInput::~TMidiInput() {
  // No RtMidi callback may push once the delivery is gone.
  releasePorts();
  delivery_.reset();
}

void TMidiInput::Open(int32_t aDeviceIndex) {
  openWith(aDeviceIndex, [&](MidiPortLink& link, unsigned number) {
    link.setRoute({this, aDeviceIndex, epoch_, fSysExData[size_t(aDeviceIndex)]});
    RtMidiIn& in = *link.input();
    in.ignoreTypes(false, true, true);
    in.setCallback(&onRtMidiMessage, &link);
    in.openPort(number, "in");
  });
}

void TMidiInput::Close(int32_t aDeviceIndex) {
  if (!IsOpen(aDeviceIndex)) return;
  auto closing = detach(aDeviceIndex);
  // Destroying the RtMidiIn closes the port and its client; messages already queued are
  // still delivered.
  closing.reset();
  SetMidiResult(kMidiOk);
}

// A handler may change the handlers: on the delivery thread the lock is already held.
std::unique_lock<std::mutex> TMidiInput::handlerLock() const {
  std::unique_lock lock(callMutex_, std::defer_lock);
  if (!delivery_->onDeliveryThread()) lock.lock();
  return lock;
}

TOnMidiInData TMidiInput::OnMidiData() const {
  const auto lock = handlerLock();
  return fOnMidiData;
}

TOnSysExData TMidiInput::OnSysExData() const {
  const auto lock = handlerLock();
  return fOnSysExData;
}

void TMidiInput::setOnMidiData(TOnMidiInData handler) {
  const auto lock = handlerLock();
  fOnMidiData = std::move(handler);
}

void TMidiInput::setOnSysExData(TOnSysExData handler) {
  const auto lock = handlerLock();
  fOnSysExData = std::move(handler);
}

void TMidiInput::received(int32_t index, uint64_t epoch, const std::shared_ptr<TSysExData>& buffer,
                          const std::vector<unsigned char>& bytes) {
  delivery_->push(MidiArrival{index, epoch, buffer, bytes});
}

void TMidiInput::portsListed() {
  ++epoch_;
  fSysExData.clear();
  for (int32_t i = 0; i < count(); ++i) fSysExData.push_back(std::make_shared<TSysExData>());
}

void TMidiInput::deliver(MidiArrival& a) {
  // Messages of a list that Rescan replaced would reach the wrong index.
  if (a.epoch != epoch_) return;
  std::lock_guard lock(callMutex_);
  const auto& b = a.bytes;
  if (b[0] == kSysExStart) {
    for (size_t at = 0; at < b.size(); at += kSysExBufferSize) {
      const int n = int(std::min(b.size() - at, size_t(kSysExBufferSize)));
      a.buffer->fill(b.data() + at, n);
      if (fOnSysExData) fOnSysExData(a.index, a.buffer->SysExStream());
    }
    return;
  }
  if (fOnMidiData) fOnMidiData(a.index, b[0], b.size() > 1 ? b[1] : 0, b.size() > 2 ? b[2] : 0);
}

}  // namespace zarvox
