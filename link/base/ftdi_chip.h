#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace zarvox {

// One attached USB serial device as the device list reports it.
struct ftdiDeviceNode {
  QByteArray serialNumber;  // up to 16 characters; a named port's path stands in for it
  QByteArray description;   // up to 64 characters
  QString systemLocation;   // the path the port is opened by
};

enum tftdiBaud { fBaud9600 = 9600, fBaud57600 = 57600 };
enum tftdiBits { fBits8 = 8 };
enum tftdiStopBits { fStopBits1 = 0 };
enum tftdiParity { fParityNone = 0 };
enum tftdiFlow { fFlowNone = 0 };

// The device operations the serial link needs from a USB serial cable.
// A new object is not open; callers close only what they opened.
class tftdichip {
public:
  virtual ~tftdichip() = default;

  virtual bool createDeviceInfoList() = 0;
  virtual const std::vector<ftdiDeviceNode>& deviceNodes() const = 0;
  virtual bool isPresentBySerial(const QByteArray& serial) = 0;
  virtual bool openDeviceBySerial(const QByteArray& serial) = 0;
  virtual bool resetDevice() = 0;
  virtual void setBaudRate(tftdiBaud baud) = 0;
  virtual void setDataCharacteristics(tftdiBits bits, tftdiStopBits stop, tftdiParity parity) = 0;
  virtual void setFlowControl(tftdiFlow flow, uint8_t xon, uint8_t xoff) = 0;
  virtual int getReceiveQueueStatus() = 0;
  // Reads one waiting byte; false when none waits.
  virtual bool read(uint8_t& byte) = 0;
  virtual void write(const QByteArray& bytes) = 0;
  virtual bool closeDevice() = 0;
  virtual bool fconnected() const = 0;

  // Blocks until at least one byte waits or `ms` have passed, without running events.
  virtual bool waitForData(int ms) = 0;

  // Called once when the device went away (cable pulled, peer gone) and was closed.
  void setLostHandler(std::function<void(const QString& reason)> handler) { onLost_ = std::move(handler); }

protected:
  std::function<void(const QString&)> onLost_;
};

}  // namespace zarvox
