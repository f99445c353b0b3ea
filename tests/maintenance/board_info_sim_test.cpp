// Board information read from the simulator over the serial link.
#include "link/base/link_state.h"
#include "link/serial/serial_line.h"
#include "maintenance/board_info.h"
#include "maintenance/maintenance.h"
#include "tests/link/sim_serial.h"
#include "tests/maintenance/panel_recorder.h"
#include "tests/support/link_reset.h"
#include "tests/support/sim_process.h"

#include <gtest/gtest.h>

using namespace zarvox;
using namespace zarvox::test;

// The simulator is started with a known owner, serial number, finalized flag and scan driver. One
// refresh must then fill the record, the panel messages and the panel fields.
TEST(BoardInfoSim, ReadsTheSimulatedBoardIntoTheRecordFieldsAndMessages) {
  SimProcess sim(
      {"--owner", "Organ Hall", "--serial-number", "4711", "--finalized", "--scan-type", "51", "--scan-version", "07"});
  LinkReset reset;
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(openSimulator(sim));
  PanelRecorder out;
  Maintenance m(out);

  EXPECT_TRUE(BtnRefreshInfoClick(m));

  // Empty lines frame the block of info. The FPGA, firmware and DSP values are not among the
  // arguments above, so they come from the simulator itself. Scan ID 51.07 is named FatarScan2.
  EXPECT_EQ(out.messages, (QStringList{"", "Customer Name: Organ Hall", "Serial: 4711  FPGA: 15032024", "FW: 5.52 Zarvox.5",
                                       "ZudiRiza ID: 51.07 [FatarScan2]", "DSP Version: 01.12", ""}));
  EXPECT_EQ(m.BoardInfo.UserName, "Organ Hall");
  EXPECT_EQ(m.BoardInfo.FPGAserial, 4711);
  EXPECT_EQ(m.BoardInfo.FPGAversion, 15032024);
  EXPECT_DOUBLE_EQ(m.BoardInfo.FirmwareVersion, 5.52);
  EXPECT_DOUBLE_EQ(m.BoardInfo.DSPversion, 1.12);
  EXPECT_EQ(m.BoardInfo.ScanType, 51);
  EXPECT_EQ(m.BoardInfo.ScanVersion, 7);
  // The scan file follows from scan type 51.
  EXPECT_EQ(m.BoardInfo.ScanFile, "scanfatr.dat");
  EXPECT_TRUE(m.BoardInfo.HasShadowMem);
  EXPECT_TRUE(out.finalized);
  EXPECT_EQ(out.fields.currentUserName, "Organ Hall");
  EXPECT_EQ(out.newUserName, "Organ Hall");
  // Exactly one busy period: set at the start, cleared at the end.
  EXPECT_EQ(out.busyChanges, (std::vector<bool>{true, false}));
  EXPECT_FALSE(m.PanelBusy());
}
