/*
 * Wraps one port opening over either RtMidi (ALSA) or the program's own JACK client. The
 * constructor makes an RtMidi object only for non-JACK APIs. open either opens a JACK port with
 * the link's serial, peer name and route, or opens the RtMidi port. send goes to whichever exists.
 * RtMidi errors arrive through onError during the failing call and are read back once by
 * takeResult.
 */
#include "link/midi/midi_port_link.h"

#include "link/midi/midi_jack_client.h"

namespace zarvox {
namespace {

// On ALSA RtMidi's own input thread: copy and hand on, nothing more.
void onRtMidiMessage(double, std::vector<unsigned char>* message, void* user) {
  const auto* route = static_cast<const MidiPortLink*>(user)->route();
  if (route && message && !message->empty()) route->receiver->received(route->index, route->epoch, route->buffer, *message);
}

}  // namespace

// Result codes are RtMidi's error types shifted by one so that 0 stays free for success; the
// asserts check both ends of that range, e.g. WARNING (0) becomes 1.
static_assert(kMidiWarning == uint32_t(RtMidiError::WARNING) + 1);
static_assert(kMidiThreadError == uint32_t(RtMidiError::THREAD_ERROR) + 1);

uint32_t midiResultFor(RtMidiError::Type type) { return uint32_t(type) + 1; }

MidiPortLink::MidiPortLink(MidiDirection direction, RtMidi::Api api) : direction_(direction), api_(api) {
  if (api == RtMidi::UNIX_JACK) return;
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

MidiPortLink::~MidiPortLink() { releaseClient(); }

void MidiPortLink::releaseClient() {
  jack_.reset();
  in_.reset();
  out_.reset();
}

RtMidi* MidiPortLink::rtMidi() const {
  if (in_) return in_.get();
  return out_.get();
}

void MidiPortLink::open(unsigned portNumber) {
  if (api_ == RtMidi::UNIX_JACK) {
    jack_ = MidiJackPort::open(direction_, serial, peerName, route_, errorText_);
    if (!jack_) result_ = kMidiDriverError;
    return;
  }
  if (in_) {
    // RtMidi's ignore flags are SysEx, timing and active sensing: SysEx is let through, and the
    // other two are dropped by RtMidi itself.
    in_->ignoreTypes(false, true, true);
    in_->setCallback(&onRtMidiMessage, this);
    in_->openPort(portNumber, "Zarvox in");
  } else if (out_) {
    out_->openPort(portNumber, "Zarvox out");
  }
}

uint32_t MidiPortLink::send(const uint8_t* data, size_t size) {
  if (jack_) {
    if (jack_->send(data, size, errorText_)) return kMidiOk;
    return kMidiDriverError;
  }
  // Without an RtMidi output here (an input link, a failed JACK open, or a released client), the
  // port counts as lost.
  if (!out_) return kMidiPortLost;
  try {
    out_->sendMessage(data, size);
    return takeResult();
  } catch (const RtMidiError& e) {
    errorText_ = e.getMessage();
    return midiResultFor(e.getType());
  }
}

std::string MidiPortLink::jackPortName() const { return jack_ ? jack_->fullName() : std::string(); }

void MidiPortLink::awaitJackPeriods(int periods) const {
  if (jack_) jack_->awaitPeriods(periods);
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
