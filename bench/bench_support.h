#pragma once

#include "link/command_layer.h"

#include <sys/resource.h>

// CPU seconds this process has used, user and system.
inline double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Answers the device question with the last serial row, or with the preselected MIDI ports.
class BenchChooser : public zarvox::DeviceChooser {
public:
  explicit BenchChooser(bool serial) : serial_(serial) {}
  zarvox::DeviceChoice chooseDevice(const QList<QStringList>& rows, int) override {
    return {true, serial_, serial_ ? int(rows.size()) - 1 : -1};
  }

private:
  bool serial_;
};
