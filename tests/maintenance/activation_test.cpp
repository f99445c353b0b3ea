// ZudiRiza, the shadow sums, and activation against the simulator over the serial link.
#include "link/command_layer.h"
#include "maintenance/activation.h"
#include "maintenance/zudiriza.h"
#include "tests/maintenance/maintenance_sim.h"

#include <QTemporaryDir>

using namespace zarvox;
using namespace zarvox::test;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  QFile file(dir.filePath(name));
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  return file.fileName();
}

QByteArray pattern(int size) {
  QByteArray bytes(size, 0);
  for (int i = 0; i < size; ++i) bytes[i] = char((i * 7 + 3) & 0xFF);
  return bytes;
}

QString fnv1a(const QByteArray& bytes) {
  uint32_t hash = 2166136261u;
  for (const char c : bytes) hash = (hash ^ uint8_t(c)) * 16777619u;
  return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0')).toUpper();
}

// The 16-bit sum of 4096-byte flash blocks, read back 512 bytes at a time.
int flashSum(int firstBlock, int blocks) {
  unsigned sum = 0;
  for (int part = firstBlock * 8; part < (firstBlock + blocks) * 8; ++part) {
    if (!ReadFlashBlock(part)) return -1;
    for (int i = 0; i < 512; ++i) sum += linkState().BlockReceiveBuffer[i];
  }
  return int(sum & 0xFFFF);
}

}  // namespace

TEST(LongWordFile, SizesOutsideWholeWordsUpTo16KAreRefused) {
  QTemporaryDir dir;
  PanelRecorder out;
  Maintenance m(out);
  const struct {
    int size;
    int words;
  } cases[] = {{1000, 250}, {4, 1}, {16384, 4096}, {16388, -1}, {1001, -1}, {0, -1}};
  for (const auto& c : cases) {
    const QString path = writeFile(dir, QStringLiteral("z%1.dat").arg(c.size), pattern(c.size));
    EXPECT_EQ(ReadLongWordFile(m, path), c.words) << c.size;
  }
  EXPECT_EQ(ReadLongWordFile(m, dir.filePath("missing.dat")), -1);
  EXPECT_EQ(ReadLongWordFile(m, dir.path()), -1);  // a folder
  const QString path = writeFile(dir, "le.dat", QByteArray("\x01\x02\x03\x04\xFF\x00\x00\x80", 8));
  ASSERT_EQ(ReadLongWordFile(m, path), 2);
  EXPECT_EQ(LongWordBuffer()[0], 0x04030201u);
  EXPECT_EQ(LongWordBuffer()[1], 0x800000FFu);
}

class SerialActivationTest : public SerialMaintenanceTest {};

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
  start({"--reboot-ms", "500", "--activated-firmware", "5.60"});
  m.EepromChecksum = flashSum(953, 1);
  m.FirmwareChecksum = flashSum(992, 32);
  ASSERT_GE(m.EepromChecksum, 0);
  ASSERT_GE(m.FirmwareChecksum, 0);
  m.EepromPending = m.FirmwarePending = m.FpgaPending = true;

  EXPECT_TRUE(ActivateUpdate(m));

  const QString reported = simLog();
  EXPECT_TRUE(reported.contains("EEPROM activated"));
  EXPECT_LT(reported.indexOf("EEPROM activated"), reported.indexOf("firmware activated"));
  EXPECT_TRUE(reported.contains("back from the reboot"));
  EXPECT_TRUE(out.messages.contains("Reboot, takes approx. 20 sec."));
  EXPECT_TRUE(out.messages.contains("Done."));
  EXPECT_TRUE(out.messages.contains("FW: 5.60 Zarvox.5"));
  EXPECT_DOUBLE_EQ(m.BoardInfo.FirmwareVersion, 5.60);
  EXPECT_FALSE(m.anyPending());
}

TEST_F(SerialActivationTest, AWrongSumIsRefusedAndTheActivationFails) {
  start({"--reboot-ms", "500", "--activated-firmware", "5.60"});
  m.FirmwareChecksum = (flashSum(992, 32) + 1) & 0xFFFF;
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
  start({});
  const int scanSum = flashSum(688, 2);
  EXPECT_EQ(command("8521?"), QString::number(scanSum));
  EXPECT_EQ(command(QStringLiteral("8521=%1").arg((scanSum + 1) & 0xFFFF)), "ERR checksum");
  EXPECT_NE(flashSum(944, 2), scanSum);
  EXPECT_EQ(command(QStringLiteral("8521=%1").arg(scanSum)), QString::number(scanSum));
  EXPECT_EQ(flashSum(944, 2), scanSum);
  // Nothing uploaded to the FPGA shadow area yet: an empty image.
  EXPECT_EQ(command("8520?"), "0");
}
