#pragma once

#include "link/command_layer.h"

// Answers the device selection from the command line: --serial picks a cable row by
// serial number or path, --midi checks the ports whose names contain a text, and with
// neither the preselected module ports stand.
class CliChooser : public zarvox::DeviceChooser {
public:
  CliChooser(QString serial, QString midi) : serial_(std::move(serial)), midi_(std::move(midi)) {}
  zarvox::DeviceChoice chooseDevice(const QList<QStringList>& ftdiRows, int selectedRow) override;
  bool offersMidi() const override { return serial_.isEmpty(); }

  // A device path must be in the cable list before the connect lists it.
  void addSerialPathToPortList() const;

private:
  QString serial_;
  QString midi_;
};
