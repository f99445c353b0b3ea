#include "midi_ports.h"

namespace zarvox::sim {

MidiPorts::MidiPorts(RtMidi::Api api, std::string portName, Receiver receiver, void* context)
    : api_(api), portName_(std::move(portName)), receiver_(receiver), context_(context) {}

MidiPorts::~MidiPorts() { close(); }

QString MidiPorts::apiName(RtMidi::Api api) { return QString::fromStdString(RtMidi::getApiDisplayName(api)); }

bool MidiPorts::open(QString* error) {
  close();
  if (api_ == RtMidi::UNIX_JACK) {
    jackIn_ = JackMidiPort::openInput(kInClientName, portName_, receiver_, context_, error);
    if (jackIn_) jackOut_ = JackMidiPort::openOutput(kOutClientName, portName_, error);
    if (!jackOut_) close();
    return isOpen();
  }
  try {
    auto in = std::make_unique<RtMidiIn>(api_, kInClientName);
    auto out = std::make_unique<RtMidiOut>(api_, kOutClientName);
    // RtMidi quietly takes another service when the one asked for is not built in.
    if (in->getCurrentApi() != api_ || out->getCurrentApi() != api_) {
      *error = apiName(api_) + QStringLiteral(" is not supported by this RtMidi");
      return false;
    }
    // The whole dialect is SysEx, which RtMidi drops unless told otherwise.
    in->ignoreTypes(false, true, true);
    in->setCallback(&MidiPorts::onInput, this);
    in->openVirtualPort(portName_);
    out->openVirtualPort(portName_);
    in_ = std::move(in);
    out_ = std::move(out);
    return true;
  } catch (const RtMidiError& e) {
    *error = QString::fromStdString(e.getMessage());
    return false;
  }
}

void MidiPorts::close() {
  // The input first, so nothing more comes in that could only be answered into the void.
  in_.reset();
  out_.reset();
  jackIn_.reset();
  jackOut_.reset();
}

bool MidiPorts::send(const sysex::Message& message, QString* error) {
  if (jackOut_) return jackOut_->send(message, error);
  if (!out_) return false;
  try {
    out_->sendMessage(message.data(), message.size());
    return true;
  } catch (const RtMidiError& e) {
    *error = QString::fromStdString(e.getMessage());
    return false;
  }
}

void MidiPorts::onInput(double, std::vector<unsigned char>* message, void* self) {
  const auto* ports = static_cast<const MidiPorts*>(self);
  if (message && !message->empty()) ports->receiver_(message->data(), message->size(), ports->context_);
}

}  // namespace zarvox::sim
