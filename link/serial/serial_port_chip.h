#pragma once

#include "link/base/ftdi_chip.h"

#include <QSerialPort>
#include <functional>
#include <memory>

namespace zarvox {

// The cable's device operations over QtSerialPort. Lists the USB serial devices the
// system knows and the ports the user names (setting "SerialPorts", environment
// ZARVOX_SERIAL_PORTS, colon-separated paths; their path stands in as serial number).
class SerialPortChip : public tftdichip {
public:
  SerialPortChip();
  ~SerialPortChip() override;

  bool createDeviceInfoList() override;
  const std::vector<ftdiDeviceNode>& deviceNodes() const override { return nodes_; }
  bool isPresentBySerial(const QByteArray& serial) override;
  bool openDeviceBySerial(const QByteArray& serial) override;
  bool resetDevice() override;
  void setBaudRate(tftdiBaud baud) override;
  void setDataCharacteristics(tftdiBits bits, tftdiStopBits stop, tftdiParity parity) override;
  void setFlowControl(tftdiFlow flow, uint8_t xon, uint8_t xoff) override;
  int getReceiveQueueStatus() override;
  bool read(uint8_t& byte) override;
  void write(const QByteArray& bytes) override;
  bool closeDevice() override;
  bool fconnected() const override;
  bool waitForData(int ms) override;

  // The paths named by the user, setting first, then the environment.
  static QStringList namedPorts();

private:
  const ftdiDeviceNode* nodeBySerial(const QByteArray& serial) const;
  bool openPort(QSerialPort& port, const ftdiDeviceNode& node, bool logFailure);
  void onError(QSerialPort::SerialPortError error);

  std::vector<ftdiDeviceNode> nodes_;
  std::unique_ptr<QSerialPort> port_;
  std::unique_ptr<QSerialPort> retired_;  // a port closed after an error, deleted later
};

// Whether this user may read and write the device at a (native) path.
using DeviceAccessCheck = std::function<bool(const QByteArray& nativePath)>;
bool mayReadAndWrite(const QByteArray& nativePath);

// Tells a missing permission from a port held by another program and says what to do;
// a missing permission names the group the device belongs to.
QString describeOpenFailure(const QString& path, const QString& qtMessage, const DeviceAccessCheck& mayOpen = mayReadAndWrite);

}  // namespace zarvox
