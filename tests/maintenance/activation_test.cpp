// ZudiRiza, the shadow sums, and activation against the simulator over the serial link.
#include "link/command_layer.h"
#include "maintenance/activation.h"
#include "maintenance/zudiriza.h"
#include "tests/maintenance/maintenance_sim.h"
#include "tests/maintenance/sim_flash.h"
#include "tests/support/temp_files.h"

#include <QTemporaryDir>

using namespace zarvox;
using namespace zarvox::test;

namespace {

QString fnv1a(const QByteArray& bytes) {
  uint32_t hash = 2166136261u;
  for (const char c : bytes) hash = (hash ^ uint8_t(c)) * 16777619u;
  return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0')).toUpper();
}

// The 16-bit sum of whole 4096-byte blocks of the flash in a simulator's --state file; -1
// when unreadable. A block read over the link sees only 512 bytes of a block.
int flashSum(const QString& statePath, int firstBlock, int blocks) {
  const QByteArray bytes = flashInStateFile(statePath, qint64(firstBlock) * kBlock, qint64(blocks) * kBlock);
  if (bytes.size() != blocks * kBlock) return -1;
  unsigned sum = 0;
  for (const char b : bytes) sum += uint8_t(b);
  return int(sum & 0xFFFF);
}

}  // namespace

class SerialActivationTest : public SerialMaintenanceTest {
protected:
  // The default module's state, written by a simulator that started and stopped; the
  // test's simulator then starts from it, so sums taken from the file are the module's.
  QString moduleState() {
    const QString path = stateDir.filePath(QStringLiteral("module.state"));
    SimProcess first({QStringLiteral("--state"), path});
    return first.started() && first.stop() == 0 ? path : QString();
  }
  // Closes the link and stops the simulator, so its state file is complete.
  bool stopSim() {
    CloseFtdiDevice();
    return sim->stop() == 0;
  }
  QTemporaryDir stateDir;
};

TEST_F(SerialActivationTest, ZudiRizaArrivesWholeInFileOrderAndAnOversizedOneIsNotSent) {
  start({});
  QTemporaryDir dir;
  const QByteArray bytes = pattern(1000);

  EXPECT_TRUE(SendZudiRiza(m, writeFile(dir, "core.dat", bytes)));

  EXPECT_EQ(out.messages.mid(0, 3), (QStringList{"", "Send temporary ZudiRiza DAT file", "250 Longwords read"}));
  EXPECT_EQ(out.progressMaximum, 249);
  EXPECT_EQ(out.progress.back(), 0);
  EXPECT_TRUE(simLog().contains("'RCS=250' -> receiving 250 words"));
  EXPECT_EQ(command("RCS?"), "250 " + fnv1a(bytes));

  out.messages.clear();
  EXPECT_FALSE(SendZudiRiza(m, writeFile(dir, "big.dat", pattern(16388))));
  EXPECT_TRUE(out.messages.last().startsWith("ERROR: File size 16388"));
  EXPECT_EQ(simLog().count("'RCS="), 1);
  EXPECT_EQ(command("RCS?"), "250 " + fnv1a(bytes));
}

TEST_F(SerialActivationTest, ActivationChecksBothSumsRebootsAndReadsTheNewVersion) {
  const QString state = moduleState();
  m.EepromChecksum = flashSum(state, 953, 1);
  m.FirmwareChecksum = flashSum(state, 992, 32);
  start({"--reboot-ms", "500", "--activated-firmware", "5.60", "--state", state});
  ASSERT_GE(m.EepromChecksum, 0);
  ASSERT_GE(m.FirmwareChecksum, 0);
  m.EepromPending = m.FirmwarePending = m.FpgaPending = true;

  EXPECT_TRUE(ActivateUpdate(m));

  const QString reported = simLog();
  EXPECT_TRUE(reported.contains("EEPROM activated"));
  EXPECT_LT(reported.indexOf("EEPROM activated"), reported.indexOf("firmware activated"));
  EXPECT_TRUE(reported.contains("back from the reboot"));
  EXPECT_TRUE(out.messages.contains("Reboot, takes approx. 3 sec."));
  EXPECT_TRUE(out.messages.contains("Done."));
  EXPECT_TRUE(out.messages.contains("FW: 5.60 Zarvox.5"));
  EXPECT_DOUBLE_EQ(m.BoardInfo.FirmwareVersion, 5.60);
  EXPECT_FALSE(m.anyPending());
}

TEST_F(SerialActivationTest, AWrongSumIsRefusedAndTheActivationFails) {
  const QString state = moduleState();
  ASSERT_GE(flashSum(state, 992, 32), 0);
  m.FirmwareChecksum = (flashSum(state, 992, 32) + 1) & 0xFFFF;
  start({"--reboot-ms", "500", "--activated-firmware", "5.60", "--state", state});
  m.FirmwarePending = true;

  EXPECT_FALSE(ActivateUpdate(m));

  EXPECT_TRUE(out.messages.contains("ERROR: Zarvox responded ERR checksum"));
  EXPECT_TRUE(out.messages.contains("ERROR: Activation failed!"));
  EXPECT_FALSE(out.messages.contains("Done."));
  EXPECT_FALSE(simLog().contains("firmware activated"));
  EXPECT_DOUBLE_EQ(m.BoardInfo.FirmwareVersion, 5.52);
  EXPECT_FALSE(m.FirmwarePending);
}

TEST_F(SerialActivationTest, NothingPendingOnlyRefreshesTheBoard) {
  start({});
  EXPECT_TRUE(ActivateUpdate(m));
  EXPECT_EQ(out.messages.first(), "Done.");
  EXPECT_FALSE(simLog().contains("'8500="));
  EXPECT_FALSE(simLog().contains("'8501="));
  EXPECT_TRUE(out.messages.contains("Customer Name: Studio"));
}

TEST_F(SerialActivationTest, ShadowAreasAnswerTheSumOfWhatWasWrittenAndCopyOnlyOnAMatch) {
  const QString state = moduleState();
  const int scanSum = flashSum(state, 688, 2);
  ASSERT_GE(scanSum, 0);
  ASSERT_NE(flashSum(state, 944, 2), scanSum);
  start({"--state", state});
  EXPECT_EQ(command("8521?"), QString::number(scanSum));
  EXPECT_EQ(command(QStringLiteral("8521=%1").arg((scanSum + 1) & 0xFFFF)), "ERR checksum");
  EXPECT_EQ(command(QStringLiteral("8521=%1").arg(scanSum)), QString::number(scanSum));
  // Nothing uploaded to the FPGA shadow area yet: an empty image.
  EXPECT_EQ(command("8520?"), "0");
  ASSERT_TRUE(stopSim());
  EXPECT_EQ(flashSum(state, 944, 2), scanSum);
}
