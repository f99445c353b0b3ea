/*
 * Wraps one RtMidiIn or RtMidiOut, chosen by direction, and catches its errors through a static
 * callback that keeps a result code and text on the link until takeResult clears the code.
 * setRoute publishes an input port's destination through an atomic pointer that RtMidi's thread
 * reads.
 */
#include "link/midi_port_link.h"

#include "link/midi_service.h"

namespace zarvox {

// Result codes are RtMidiError types plus one; these checks tie both ends of that range to the
// shift.
static_assert(kMidiWarning == uint32_t(RtMidiError::WARNING) + 1);
static_assert(kMidiThreadError == uint32_t(RtMidiError::THREAD_ERROR) + 1);

uint32_t midiResultFor(RtMidiError::Type type) { return uint32_t(type) + 1; }

MidiPortLink::MidiPortLink(MidiDirection direction, RtMidi::Api api) : api_(api) {
  const std::string client = kMidiClientName;
  if (direction == MidiDirection::Input) {
    in_ = std::make_unique<RtMidiIn>(api, client);
    in_->setErrorCallback(&MidiPortLink::onError, this);
  } else {
    out_ = std::make_unique<RtMidiOut>(api, client);
    out_->setErrorCallback(&MidiPortLink::onError, this);
  }
  // RtMidi falls back to another API when the one asked for is not built in.
  api_ = in_ ? in_->getCurrentApi() : out_->getCurrentApi();
}

MidiPortLink::~MidiPortLink() { releaseRtMidi(); }

void MidiPortLink::releaseRtMidi() {
  in_.reset();
  out_.reset();
}

RtMidi* MidiPortLink::rtMidi() const {
  if (in_) return in_.get();
  return out_.get();
}

void MidiPortLink::setRoute(Route r) {
  routeStorage_ = std::make_unique<Route>(std::move(r));
  // The release store pairs with the acquire load in route(), so RtMidi's thread sees a fully
  // built Route.
  route_.store(routeStorage_.get(), std::memory_order_release);
}

uint32_t MidiPortLink::takeResult() {
  const uint32_t r = result_;
  result_ = kMidiOk;
  return r;
}

void MidiPortLink::onError(RtMidiError::Type type, const std::string& text, void* self) {
  auto* link = static_cast<MidiPortLink*>(self);
  link->result_ = midiResultFor(type);
  link->errorText_ = text;
}

}  // namespace zarvox
