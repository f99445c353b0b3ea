/*
 * Implements the cable's device operations over Qt serial ports. createDeviceInfoList collects
 * nodes for USB-backed ports (those with a vendor id) and for user-named paths, each keyed by a
 * serial-number field, and the probe and open calls look a node up by that key. The open port
 * lives in port_, and every setter and I/O call does nothing, or returns false or 0, while no port
 * is open. Received bytes reach the port's buffer only inside waitForData, because no event loop
 * runs during these calls. A read, write or resource error closes the port, keeps it in retired_
 * until the next open, and calls the lost handler when one is set.
 */
#include "link/serial/serial_port_chip.h"

#include "link/base/log.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace zarvox {
namespace {

// Listed adapters have their key and description cut to these byte lengths.
constexpr qsizetype kSerialLength = 16;
constexpr qsizetype kDescriptionLength = 64;

// Each ACK of the block protocol would otherwise wait for the chip's 16 ms latency timer.
void setLowLatency([[maybe_unused]] int fd) {
#ifdef Q_OS_LINUX
  serial_struct ss{};
  // The flags are changed only when reading them succeeded; a failing set is ignored and leaves
  // the driver's default timer.
  if (fd >= 0 && ::ioctl(fd, TIOCGSERIAL, &ss) == 0) {
    ss.flags |= ASYNC_LOW_LATENCY;
    ::ioctl(fd, TIOCSSERIAL, &ss);
  }
#endif
}

}  // namespace

// access checks the process's real user and group.
bool mayReadAndWrite(const QByteArray& nativePath) { return ::access(nativePath.constData(), R_OK | W_OK) == 0; }

QString describeOpenFailure(const QString& path, const QString& qtMessage, const DeviceAccessCheck& mayOpen) {
  // Resolving the path, for instance a symlinked by-id name, makes access and stat look at the
  // device node itself; a path that cannot be resolved is used as given.
  const QByteArray native =
      QFile::encodeName(QFileInfo(path).canonicalFilePath().isEmpty() ? path : QFileInfo(path).canonicalFilePath());
  if (::access(native.constData(), F_OK) != 0)
    return QStringLiteral("### ERROR: Serial device %1 not found (%2).").arg(path, qtMessage);
  if (!mayOpen(native)) {
    struct stat st {};
    const struct group* g = ::stat(native.constData(), &st) == 0 ? ::getgrgid(st.st_gid) : nullptr;
    // A device of the group root is opened by no group a user should join: the udev rule
    // gives it to the user at the seat instead.
    if (!g || st.st_gid == 0)
      return QStringLiteral(
                 "### ERROR: No permission to open %1: it belongs to root; install the udev rule "
                 "70-zarvox5-ftdi.rules from the package (see the README), then plug the cable in again.")
          .arg(path);
    const QString groupName = QString::fromLocal8Bit(g->gr_name);
    return QStringLiteral(
               "### ERROR: No permission to open %1: add your user to the group '%2' "
               "(sudo usermod -aG %2 $USER), then log out and in again.")
        .arg(path, groupName);
  }
  // A device that exists and passes the access check is taken to be held by another program.
  return QStringLiteral(
             "### ERROR: Serial device %1 is in use by another program: close that program "
             "and connect again (%2).")
      .arg(path, qtMessage);
}

SerialPortChip::SerialPortChip() = default;

SerialPortChip::~SerialPortChip() {
  if (port_ && port_->isOpen()) port_->close();
}

QStringList SerialPortChip::namedPorts() {
  // Empty pieces are dropped, so "a::b" gives two paths; removeDuplicates keeps the first
  // occurrence, so a path named in both places keeps its settings position.
  QStringList paths = QSettings(QStringLiteral("Meridane"), QStringLiteral("Zarvox5_Editor"))
                          .value(QStringLiteral("SerialPorts"))
                          .toString()
                          .split(u':', Qt::SkipEmptyParts);
  paths += qEnvironmentVariable("ZARVOX_SERIAL_PORTS").split(u':', Qt::SkipEmptyParts);
  paths.removeDuplicates();
  return paths;
}

bool SerialPortChip::createDeviceInfoList() {
  nodes_.clear();
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    if (!info.hasVendorIdentifier()) continue;  // only USB adapters; built-in UARTs are no cable
    ftdiDeviceNode node;
    // A port without a serial number is keyed by its system location; when two keys match,
    // nodeBySerial returns the first node.
    node.serialNumber =
        (info.serialNumber().isEmpty() ? info.systemLocation() : info.serialNumber()).toLocal8Bit().left(kSerialLength);
    node.description = info.description().toLocal8Bit().left(kDescriptionLength);
    node.systemLocation = info.systemLocation();
    nodes_.push_back(node);
  }
  for (const QString& path : namedPorts()) {
    ftdiDeviceNode node;
    // The full path must stay usable as the key, so it is not cut to 16 characters.
    node.serialNumber = QFile::encodeName(path);
    node.description = QByteArray("Serial port ").append(QFile::encodeName(path)).left(kDescriptionLength);
    node.systemLocation = path;
    nodes_.push_back(node);
  }
  // An empty list is not a failure: this returns true even when no port was found.
  return true;
}

const ftdiDeviceNode* SerialPortChip::nodeBySerial(const QByteArray& serial) const {
  for (const auto& node : nodes_)
    if (node.serialNumber == serial) return &node;
  return nullptr;
}

bool SerialPortChip::openPort(QSerialPort& port, const ftdiDeviceNode& node, bool logFailure) {
  port.setPortName(node.systemLocation);
  if (port.open(QIODevice::ReadWrite)) return true;
  if (logFailure) {
    // Only these two errors get the explanation of permissions and groups; any other error logs
    // Qt's own message.
    if (port.error() == QSerialPort::PermissionError || port.error() == QSerialPort::DeviceNotFoundError)
      LogLine(describeOpenFailure(node.systemLocation, port.errorString()));
    else
      LogLine(QStringLiteral("### ERROR: Cannot open serial device %1: %2").arg(node.systemLocation, port.errorString()));
  }
  return false;
}

bool SerialPortChip::isPresentBySerial(const QByteArray& serial) {
  const ftdiDeviceNode* node = nodeBySerial(serial);
  if (!node) return false;
  // While a port is open, a listed key counts as present without opening a probe.
  if (fconnected()) return true;
  QSerialPort probe;
  if (!openPort(probe, *node, true)) return false;
  probe.close();
  return true;
}

bool SerialPortChip::openDeviceBySerial(const QByteArray& serial) {
  if (fconnected()) {
    LogLine(QStringLiteral("### ERROR: tftdichip.openDeviceBySerial: Already open"));
    return false;
  }
  const ftdiDeviceNode* node = nodeBySerial(serial);
  if (!node) return false;
  // A port retired by an error is deleted here, outside any of its own calls.
  retired_.reset();
  auto port = std::make_unique<QSerialPort>();
  if (!openPort(*port, *node, true)) return false;
  // The port is the connection's context, so the connection ends when that port object is deleted.
  QObject::connect(port.get(), &QSerialPort::errorOccurred, port.get(), [this](QSerialPort::SerialPortError e) { onError(e); });
  setLowLatency(static_cast<int>(port->handle()));
  port_ = std::move(port);
  return true;
}

bool SerialPortChip::resetDevice() {
  if (!fconnected()) return false;
  // readAll drops the bytes Qt had buffered and clear drops the driver's buffers; the result
  // reflects only clear.
  port_->readAll();
  return port_->clear(QSerialPort::AllDirections);
}

void SerialPortChip::setBaudRate(tftdiBaud baud) {
  if (fconnected()) port_->setBaudRate(baud);
}

// The arguments are ignored: the line is always set to 8N1.
void SerialPortChip::setDataCharacteristics(tftdiBits, tftdiStopBits, tftdiParity) {
  if (!fconnected()) return;
  port_->setDataBits(QSerialPort::Data8);
  port_->setStopBits(QSerialPort::OneStop);
  port_->setParity(QSerialPort::NoParity);
}

// The arguments are ignored: flow control is always off.
void SerialPortChip::setFlowControl(tftdiFlow, uint8_t, uint8_t) {
  if (fconnected()) port_->setFlowControl(QSerialPort::NoFlowControl);
}

int SerialPortChip::getReceiveQueueStatus() {
  if (!fconnected()) return 0;
  // Without a running event loop the port's buffer only fills inside a wait.
  if (port_->bytesAvailable() == 0) waitForData(0);
  // port_ is checked again because an error raised inside the wait may have retired it.
  return port_ ? static_cast<int>(port_->bytesAvailable()) : 0;
}

bool SerialPortChip::read(uint8_t& byte) {
  char c = 0;
  // Takes one byte only from what is already buffered; it never waits.
  if (!fconnected() || port_->bytesAvailable() == 0 || port_->read(&c, 1) != 1) return false;
  byte = static_cast<uint8_t>(c);
  return true;
}

void SerialPortChip::write(const QByteArray& bytes) {
  if (!fconnected()) return;
  port_->write(bytes);
  // Hand the bytes to the driver now: the caller usually blocks next without running events.
  while (port_ && port_->bytesToWrite() > 0)
    if (!port_->waitForBytesWritten(1000)) break;
}

// Returns true at once when bytes are buffered, so a wait of 0 still reports them.
bool SerialPortChip::waitForData(int ms) {
  if (!fconnected()) return false;
  if (port_->bytesAvailable() > 0) return true;
  const bool ready = port_->waitForReadyRead(ms);
  // A wait that runs out sets TimeoutError; clearing it keeps a stale time-out from showing in
  // later error() checks.
  if (port_ && port_->error() == QSerialPort::TimeoutError) port_->clearError();
  return ready;
}

bool SerialPortChip::closeDevice() {
  if (!fconnected()) {
    LogLine(QStringLiteral("### ERROR: tftdichip.closeDevice: Not open"));
    return false;
  }
  // Unlike onError, this deletes the port at once, since it is not called from within the port's
  // own calls.
  port_->close();
  port_.reset();
  return true;
}

bool SerialPortChip::fconnected() const { return port_ && port_->isOpen(); }

void SerialPortChip::onError(QSerialPort::SerialPortError error) {
  // Time-outs and other errors leave the port open.
  if (error != QSerialPort::ReadError && error != QSerialPort::WriteError && error != QSerialPort::ResourceError) return;
  if (!port_) return;
  const QString reason = QStringLiteral("%1 (%2)").arg(port_->portName(), port_->errorString());
  // Closing at once: a vanished device would otherwise raise the same error on every call.
  // The port may be inside one of its own calls here: keep the object until it is safe.
  port_->close();
  retired_ = std::move(port_);
  LogLine(QStringLiteral("### ERROR: Serial device lost: ") + reason);
  if (onLost_) onLost_(reason);
}

}  // namespace zarvox
