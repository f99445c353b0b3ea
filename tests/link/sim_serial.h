#pragma once

#include "link/base/link_state.h"
#include "link/serial/serial_line.h"
#include "tests/support/sim_process.h"

namespace zarvox::test {

// Opens the simulator's terminal the way the connect sequence does: the named port
// appears in the device list with its path as serial number.
inline bool openSimulator(const SimProcess& sim) {
  qputenv("ZARVOX_SERIAL_PORTS", sim.linkPath().toLocal8Bit());
  RefreshFtdiDevices();
  const auto& rows = linkState().FtdiDevices;
  for (int i = 0; i < int(rows.size()); ++i) {
    if (rows[i].serialNumber != sim.linkPath().toLocal8Bit()) continue;
    if (!OpenFtdiDevice(i)) return false;
    SetLineSpeed(57600);
    return SyncPrompt();
  }
  return false;
}

}  // namespace zarvox::test
