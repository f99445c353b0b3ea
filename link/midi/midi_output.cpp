/*
 * Sends to output ports through each open port's link. Send packs three bytes, and SendSysEx hands
 * the stream over whole or, on JACK, in kSysExBufferSize pieces. Every send goes through transmit,
 * which records the result code and marks the port lost on a driver or system error, so later
 * sends fail at once with kMidiPortLost.
 */
#include "link/midi/midi_output.h"

#include "link/midi/midi_hex_text.h"
#include "link/midi/midi_port_basics.h"
#include "link/midi/midi_port_link.h"

#include <algorithm>

namespace zarvox {

TMidiOutput::TMidiOutput() : TMidiDevices(MidiDirection::Output) { Rescan(); }

void TMidiOutput::Open(int32_t aDeviceIndex) {
  openWith(aDeviceIndex, [](MidiPortLink& link, unsigned number) { link.open(number); });
}

void TMidiOutput::Close(int32_t aDeviceIndex) {
  if (!IsOpen(aDeviceIndex)) return;
  detach(aDeviceIndex).reset();
  SetMidiResult(kMidiOk);
}

void TMidiOutput::Send(int32_t aDeviceIndex, uint8_t aStatus, uint8_t aData1, uint8_t aData2) {
  auto* l = link(aDeviceIndex);
  if (!l) return;
  const uint8_t message[3] = {aStatus, aData1, aData2};
  transmit(*l, message, sizeof message);
}

void TMidiOutput::SendSystemReset(int32_t aDeviceIndex) { Send(aDeviceIndex, 0xFF, 0, 0); }

void TMidiOutput::SendAllSoundOff(int32_t aDeviceIndex, uint8_t channel) { Send(aDeviceIndex, uint8_t(0xB0 + channel), 0x78, 0); }

void TMidiOutput::SendSysEx(int32_t aDeviceIndex, const QByteArray& aStream) {
  auto* l = link(aDeviceIndex);
  if (!l || aStream.isEmpty()) return;
  const auto* data = reinterpret_cast<const uint8_t*>(aStream.constData());
  const size_t size = size_t(aStream.size());
  if (l->api() != RtMidi::UNIX_JACK) {
    transmit(*l, data, size);
    return;
  }
  // Example: a 20000-byte stream goes out as pieces of 8192, 8192 and 3616 bytes, and the first
  // piece that fails stops the rest.
  for (size_t at = 0; at < size; at += kSysExBufferSize)
    if (!transmit(*l, data + at, std::min(size - at, size_t(kSysExBufferSize)))) return;
}

void TMidiOutput::SendSysEx(int32_t aDeviceIndex, const QString& aString) {
  QByteArray stream;
  HexTextToStream(aString, stream);
  SendSysEx(aDeviceIndex, stream);
}

// Returns whether the bytes went out. Nothing is handed to a lost port: the JACK output
// would wait for room in its ring, which a stopped server never makes.
bool TMidiOutput::transmit(MidiPortLink& l, const uint8_t* data, size_t size) {
  if (l.lost) {
    SetMidiResult(kMidiPortLost);
    return false;
  }
  const uint32_t result = l.send(data, size);
  SetMidiResult(result);
  // Only driver and system errors count as the port or service being gone; other failure codes are
  // recorded but leave the port in use.
  if (result == kMidiDriverError || result == kMidiSystemError) markLost(l, QString::fromStdString(l.lastErrorText()));
  return result == kMidiOk;
}

}  // namespace zarvox
