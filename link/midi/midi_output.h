#pragma once

#include "link/midi/midi_devices.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace zarvox {

// The output ports. Sending to a closed port or an index outside the list does nothing
// and leaves MidiResult() as it was.
class TMidiOutput : public TMidiDevices {
public:
  TMidiOutput();

  void Open(int32_t aDeviceIndex) override;
  void Close(int32_t aDeviceIndex) override;

  // Always the three bytes as given, also for one- and two-byte messages.
  void Send(int32_t aDeviceIndex, uint8_t aStatus, uint8_t aData1, uint8_t aData2);
  // FF 00 00.
  void SendSystemReset(int32_t aDeviceIndex);
  // B0+channel 78 00: all sound off on that channel.
  void SendAllSoundOff(int32_t aDeviceIndex, uint8_t channel);
  // The whole stream as one message; on JACK one longer than kSysExBufferSize goes out in
  // consecutive pieces of that size (peers' JACK input rings often hold no more than 16 KB).
  void SendSysEx(int32_t aDeviceIndex, const QByteArray& aStream);
  // Throws SysExTextError (link/midi/midi_hex_text.h) for a malformed text; nothing is sent then.
  void SendSysEx(int32_t aDeviceIndex, const QString& aString);

private:
  bool transmit(MidiPortLink& link, const uint8_t* data, size_t size);
};

}  // namespace zarvox
