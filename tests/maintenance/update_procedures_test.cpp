// The update procedures of each file kind against the simulator over the serial link: size
// rules and message lines, where each kind lands, the series, the shadow copies, activation.
#include "link/base/link_state.h"
#include "maintenance/activation.h"
#include "maintenance/board_info.h"
#include "maintenance/update_menu.h"
#include "maintenance/update_procedures.h"
#include "shell/folders.h"
#include "tests/maintenance/maintenance_sim.h"
#include "tests/maintenance/sim_flash.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// This is the second panel line of every refusal, after a blank line; the third line names the
// path and the size the kind needs.
constexpr const char* kSizeError = "ERROR: File not found or size does not match!";

using Procedure = std::function<bool(Maintenance&, const QString&)>;

// One file kind: `goodSize` is accepted and each of `badSizes` is refused. An accepted file must
// be stored as `blocks` 4096-byte blocks from `firstBlock` on, with exactly `linesOnSuccess` on
// the panel.
struct KindCase {
  const char* kind;
  Procedure run;
  const char* fileName;
  int goodSize;
  std::vector<int> badSizes;
  int firstBlock;
  int blocks;
  QStringList linesOnSuccess;
  // The kind's pending flag (firmware, EEPROM, FPGA); a refused file clears it.
  bool Maintenance::*pending;
};

class UpdateProcedureTest : public SerialMaintenanceTest {
protected:
  // Random contents from a seed, so a test can rebuild the same bytes later to compute the
  // expected sum. Returns an empty path when writing fails.
  QString file(const QString& name, int size, quint32 seed = 7) {
    const QString path = dir.filePath(name);
    return writeFile(path, randomBytes(size, seed)) ? path : QString();
  }
  // The block number of each "WFB=" in what the module reported.
  static QList<int> storesIn(const QString& reported) {
    QList<int> blocks;
    // Matches only a quoted 'WFB=n', the form in which the verbose simulator reports a received
    // command.
    static const QRegularExpression store(QStringLiteral("'WFB=(\\d+)'"));
    for (auto it = store.globalMatch(reported); it.hasNext();) blocks << it.next().captured(1).toInt();
    return blocks;
  }
  QList<int> storedBlocks() { return storesIn(newSimLines()); }
  // Returns only what the simulator reported since the previous call, by keeping in `consumed` the
  // length already handed out. A call whose result is dropped marks everything so far as seen.
  QString newSimLines() {
    const QString all = simLog();
    const QString fresh = all.mid(consumed);
    consumed = all.size();
    return fresh;
  }
  // range(992, 32) gives 992 to 1023.
  static QList<int> range(int first, int count) {
    QList<int> blocks;
    for (int b = first; b < first + count; ++b) blocks << b;
    return blocks;
  }

  QTemporaryDir dir;
  qsizetype consumed = 0;
};

}  // namespace

TEST_F(UpdateProcedureTest, EachKindChecksItsSizeWritesItsLinesAndLandsInItsBlocks) {
  start({});
  // Kinds with an extra argument are adapted to Procedure. With false, the FPGA and scan driver
  // skip the shadow area and land in their own blocks. Waveset 2 lands at 960 + 2 × 4 = 968, after
  // four blocks for each earlier waveset, and tapering slot 1 lands at 956.
  const auto noShadowFpga = [](Maintenance& m, const QString& p) { return UpdateFpga(m, p, false); };
  const auto noShadowScan = [](Maintenance& m, const QString& p) { return UpdateScanDriver(m, p, false); };
  const auto waveset2 = [](Maintenance& m, const QString& p) { return UpdateWaveset(m, p, 2); };
  const auto taperSlot1 = [](Maintenance& m, const QString& p) { return UpdateTapering(m, p, 1); };
  // An FPGA image of 800000 bytes needs 196 blocks, since 800000 / 4096 = 195.3 rounds up. Presets
  // are checked at one and at three blocks: three blocks report two presets, and one block reports
  // none.
  const KindCase cases[] = {
      {"firmware", UpdateFirmware, "firmware.bin", 131072, {131071, 131073}, 992, 32, {""}, &Maintenance::FirmwarePending},
      {"eeprom",
       UpdateEeprom,
       "eeprom.bin",
       4096,
       {4095, 8192},
       953,
       1,
       {"", "Sending EEPROM file \"eeprom.bin\"..."},
       &Maintenance::EepromPending},
      {"fpga",
       noShadowFpga,
       "zarvox_main.bin",
       800000,
       {799999},
       0,
       196,
       {"", "Sending FPGA Sound Engine file \"zarvox_main.bin\"..."},
       &Maintenance::FpgaPending},
      {"scan",
       noShadowScan,
       "scan.dat",
       8192,
       {8191, 8193},
       944,
       2,
       {"", "Sending ScanDriver file \"scan.dat\"...", "", "Done."},
       nullptr},
      {"waveset",
       waveset2,
       "waveset2.bin",
       16384,
       {16383, 16385},
       968,
       4,
       {"", "Sending Wave file \"waveset2.bin\"...", "", "Done."},
       nullptr},
      {"tapering",
       taperSlot1,
       "taper2.dat",
       4096,
       {4095, 4097},
       956,
       1,
       {"", "Sending Taper file \"taper2.dat\"...", "", "Done."},
       nullptr},
      {"fir",
       UpdateFirCoefficients,
       "fir_coe.dat",
       2048,
       {2047, 4096},
       959,
       1,
       {"", "Sending FIR COE file \"fir_coe.dat\"...", "", "Done."},
       nullptr},
      {"presets",
       UpdatePresetBlock,
       "presets.dat",
       4096,
       {4095},
       800,
       1,
       {"", "Sending Preset file \"presets.dat\"...", "File contains 0 presets", "", "Done."},
       nullptr},
      {"presets",
       UpdatePresetBlock,
       "presets.dat",
       12288,
       {},
       800,
       3,
       {"", "Sending Preset file \"presets.dat\"...", "File contains 2 presets", "", "Done."},
       nullptr},
  };
  // A folder whose name looks like a file, to check that a folder is refused like a missing file.
  const QString folder = dir.filePath("a folder.bin");
  ASSERT_TRUE(QDir().mkpath(folder));
  // Drops what the simulator reported while starting, so the first stores checked are this test's.
  storedBlocks();

  for (const KindCase& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.goodSize));
    // Refused before anything is sent: wrong sizes, a missing file, a folder.
    QList<std::pair<QString, QString>> refused = {{dir.filePath("missing.bin"), "was not found"}, {folder, "is a folder"}};
    for (int size : c.badSizes)
      refused.append({file(QStringLiteral("bad%1_%2").arg(size).arg(c.fileName), size), QStringLiteral("is %1 bytes").arg(size)});
    for (const auto& [path, what] : refused) {
      // All three flags are set before each refusal, so the check below can see that the refusal
      // clears this kind's own flag.
      m.FirmwarePending = m.EepromPending = m.FpgaPending = true;
      out.messages.clear();
      EXPECT_FALSE(c.run(m, path)) << path.toStdString();
      // The size message, then the path, what it is and what the kind needs.
      ASSERT_EQ(out.messages.size(), 3) << out.messages.join('|').toStdString();
      EXPECT_EQ(out.messages.mid(0, 2), (QStringList{"", kSizeError})) << path.toStdString();
      const QString detail = QStringLiteral("\"%1\" %2; this kind of file needs ")
                                 .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), what);
      EXPECT_TRUE(out.messages[2].startsWith(detail)) << out.messages[2].toStdString() << "\n" << detail.toStdString();
      // The needed size must be followed by a space, so 4096 does not match inside 40960. Presets
      // name 4096 in both rows, even the 12288-byte one.
      EXPECT_TRUE(out.messages[2].contains(QString::number(c.kind == std::string("presets") ? 4096 : c.goodSize) + u' '))
          << out.messages[2].toStdString();
      if (c.pending) EXPECT_FALSE(m.*c.pending) << "a refused file leaves nothing pending";
      // No "RCB=1" reached the simulator, so nothing was sent for a refused file.
      EXPECT_FALSE(newSimLines().contains("RCB=1")) << path.toStdString();
    }
    m.FirmwarePending = m.EepromPending = m.FpgaPending = false;

    // The seed is the size, so the sums below can be rebuilt from randomBytes(size, size).
    const QString good = file(c.fileName, c.goodSize, quint32(c.goodSize));
    out.messages.clear();
    EXPECT_TRUE(c.run(m, good));
    EXPECT_EQ(out.messages, c.linesOnSuccess);
    // Every stored block number must match in order, with none missing or extra.
    EXPECT_EQ(storedBlocks(), range(c.firstBlock, c.blocks));
    const int sum = imageSum(randomBytes(c.goodSize, quint32(c.goodSize)));
    EXPECT_EQ(m.LastUploadChecksum, sum);
    if (c.pending) EXPECT_TRUE(m.*c.pending);
  }
  // After the loop, each kind's checksum field holds the sum of that kind's last good file.
  EXPECT_EQ(m.FirmwareChecksum, imageSum(randomBytes(131072, 131072)));
  EXPECT_EQ(m.EepromChecksum, imageSum(randomBytes(4096, 4096)));
  EXPECT_EQ(m.FpgaChecksum, imageSum(randomBytes(800000, 800000)));
}

TEST_F(UpdateProcedureTest, AWavesetSeriesStopsAtTheFirstMissingFileAndTaperingsGoAllFour) {
  start({});
  // Wavesets 0 to 7 are written except 3, each 16384 bytes or four blocks. The series stores
  // wavesets 0 to 2 as blocks 960 to 971 and stops at the missing 3 without trying 4.
  for (int n = 0; n < 8; ++n)
    if (n != 3) ASSERT_FALSE(file(QStringLiteral("waveset%1.bin").arg(n), 16384, n).isEmpty());
  ASSERT_TRUE(QDir(dir.path()).mkdir("tapers"));
  for (int s = 1; s <= 4; ++s) ASSERT_FALSE(file(QStringLiteral("tapers/taper%1.dat").arg(s), 4096, 10 + s).isEmpty());
  storedBlocks();

  // Any file of the folder names it; the series always starts at waveset0.
  EXPECT_FALSE(UpdateWavesets(m, dir.filePath("waveset5.bin")));

  EXPECT_EQ(storedBlocks(), range(960, 12));  // waveset0 to waveset2
  // The size error appears once, as the next-to-last line, and the last line names waveset3.
  EXPECT_EQ(out.messages.at(out.messages.size() - 2), kSizeError);
  EXPECT_TRUE(out.messages.last().endsWith("waveset3.bin\" was not found; this kind of file needs 16384 bytes."))
      << out.messages.last().toStdString();
  EXPECT_EQ(out.messages.count(kSizeError), 1);
  EXPECT_TRUE(out.messages.contains("Sending Wave file \"waveset2.bin\"..."));
  EXPECT_FALSE(out.messages.join('\n').contains("waveset4"));

  out.messages.clear();
  // A folder given itself (as a workshop script may name it) holds the series.
  EXPECT_TRUE(UpdateTaperings(m, dir.filePath("tapers")));
  // Four 4096-byte taperings land one block each at 955 to 958. The last sum is that of taper4,
  // written with seed 10 + 4 = 14.
  EXPECT_EQ(storedBlocks(), range(955, 4));
  EXPECT_EQ(out.messages.count("Done."), 4);
  EXPECT_EQ(m.LastUploadChecksum, imageSum(randomBytes(4096, 14)));
}

// What the module answers to the shadow query, and how the copy ends.
TEST_F(UpdateProcedureTest, TheFpgaImageIsCopiedFromTheShadowAreaWhenTheSumsMatch) {
  start({});
  ASSERT_TRUE(ReadBoardInfo(m));
  ASSERT_TRUE(m.BoardInfo.HasShadowMem);
  // 800001 bytes still take 196 blocks, and imageSum adds 196 × 4096 − 800001 = 2815 fill bytes of
  // 0xFF. With a shadow area the blocks go to 256 onward. The module is then asked for its sum
  // with '8520?' and told to copy with '8520=' and the file's sum.
  const QString path = file("zarvox_main.bin", 800001, 3);
  const int sum = imageSum(randomBytes(800001, 3));
  storedBlocks();
  out.messages.clear();

  EXPECT_TRUE(UpdateFpga(m, path, true));

  const QString reported = newSimLines();
  EXPECT_EQ(storesIn(reported), range(256, 196));
  EXPECT_TRUE(reported.contains("'8520?'"));
  EXPECT_TRUE(reported.contains(QStringLiteral("'8520=%1'").arg(sum)));
  EXPECT_TRUE(reported.contains("FPGA image copied from the shadow area (196 blocks)"));
  EXPECT_TRUE(out.messages.contains(QStringLiteral("Shadow Flash Checksum match OK: %1").arg(sum)));
  EXPECT_TRUE(log.has("# FPGA image copied from shadow mem"));
  EXPECT_TRUE(m.FpgaPending);
  // The last busy change turns the panel back to not busy.
  EXPECT_EQ(out.busyChanges.back(), false);
}

TEST_F(UpdateProcedureTest, AShadowCopyIsNotAskedForWhenTheSumsDifferOrTheQueryFails) {
  // Block 689 is the scan driver shadow's second block: one byte of it is stored altered.
  start({"--corrupt-stored-block", "689", "--corrupt-stored-times", "1", "--refuse", "8520"});
  ASSERT_TRUE(ReadBoardInfo(m));
  const QString scan = file("scan.dat", 8192, 5);
  const int scanSum = imageSum(randomBytes(8192, 5));
  storedBlocks();
  out.messages.clear();

  EXPECT_FALSE(UpdateScanDriver(m, scan, true));

  QString reported = newSimLines();
  EXPECT_TRUE(reported.contains("'WFB=688'"));
  // The sum was queried, but no copy was asked for, because the module's sum differs from the
  // file's.
  EXPECT_TRUE(reported.contains("'8521?'"));
  EXPECT_FALSE(reported.contains("'8521="));
  const int i = out.messages.indexOf("File Checksum is: " + QString::number(scanSum));
  // A value above 0 makes the line before it readable; that line gives the module's differing sum.
  ASSERT_GT(i, 0) << out.messages.join('|').toStdString();
  EXPECT_TRUE(out.messages[i - 1].startsWith("ERROR: Shadow Flash Checksum FAILED, is: "));
  EXPECT_NE(out.messages[i - 1], "ERROR: Shadow Flash Checksum FAILED, is: " + QString::number(scanSum));
  EXPECT_EQ(out.messages.last(), "Scan Driver not updated!");

  // The second try stores the block whole, and the copy goes through.
  out.messages.clear();
  EXPECT_TRUE(UpdateScanDriver(m, scan, true));
  reported = newSimLines();
  EXPECT_TRUE(reported.contains(QStringLiteral("'8521=%1'").arg(scanSum)));
  EXPECT_TRUE(reported.contains("scan driver copied from the shadow area (2 blocks)"));
  EXPECT_TRUE(log.has("# Scan Driver copied from shadow mem"));

  // A query answered with ERR is no sum: nothing copied, the upload stays in the shadow area.
  const QString fpga = file("zarvox_main.bin", 800000, 6);
  out.messages.clear();
  EXPECT_FALSE(UpdateFpga(m, fpga, true));
  reported = newSimLines();
  EXPECT_FALSE(reported.contains("'8520="));
  EXPECT_TRUE(out.messages.contains("File Checksum is: " + QString::number(imageSum(randomBytes(800000, 6)))));
  EXPECT_EQ(out.messages.last(), "FPGA not updated!");
  // The FPGA upload still counts as pending even though nothing was copied.
  EXPECT_TRUE(m.FpgaPending);
}

TEST_F(UpdateProcedureTest, WithoutAShadowAreaTheImagesGoStraightToTheirPlace) {
  // With "--no-shadow", FPGA blocks 0 to 195 and scan blocks 944 and 945 are stored directly, and
  // neither sum query ('8520' or '8521') is sent.
  start({"--no-shadow"});
  ASSERT_TRUE(ReadBoardInfo(m));
  ASSERT_FALSE(m.BoardInfo.HasShadowMem);
  storedBlocks();

  EXPECT_TRUE(UpdateFpga(m, file("zarvox_main.bin", 800000, 8), true));
  EXPECT_TRUE(UpdateScanDriver(m, file("scan.dat", 8192, 9), true));

  const QString reported = newSimLines();
  EXPECT_EQ(storesIn(reported), range(0, 196) + range(944, 2));
  EXPECT_FALSE(reported.contains("'8520"));
  EXPECT_FALSE(reported.contains("'8521"));
}

TEST_F(UpdateProcedureTest, FirmwareAndEepromUploadedThenActivatedComeBackWithTheNewVersion) {
  // The EEPROM bytes are kept in `eeprom` so that their sum can be compared with the '8501=' the
  // activation sends.
  start({"--reboot-ms", "500", "--activated-firmware", "5.60"});
  ASSERT_TRUE(ReadBoardInfo(m));
  ASSERT_DOUBLE_EQ(m.BoardInfo.FirmwareVersion, 5.52);
  const QByteArray eeprom = randomBytes(4096, 21);
  ASSERT_TRUE(writeFile(dir.filePath("eeprom.bin"), eeprom));

  ASSERT_TRUE(UpdateFirmware(m, file("firmware.bin", 131072, 20)));
  ASSERT_TRUE(UpdateEeprom(m, dir.filePath("eeprom.bin")));
  out.messages.clear();
  EXPECT_TRUE(ActivateUpdate(m));

  const QString reported = newSimLines();
  // The activation sends each image's sum: '8501=' for the EEPROM and '8500=' for the firmware.
  EXPECT_TRUE(reported.contains(QStringLiteral("'8501=%1'").arg(imageSum(eeprom))));
  EXPECT_TRUE(reported.contains(QStringLiteral("'8500=%1'").arg(imageSum(randomBytes(131072, 20)))));
  EXPECT_LT(reported.indexOf("EEPROM activated"), reported.indexOf("firmware activated"));
  EXPECT_GT(reported.indexOf("back from the reboot"), reported.indexOf("firmware activated"));
  EXPECT_EQ(out.messages.mid(0, 4), (QStringList{"Activate new EEPROM content", "Activate new Firmware and Reboot",
                                                 "Reboot, takes approx. 3 sec.", "Done."}));
  EXPECT_TRUE(out.messages.contains("FW: 5.60 Zarvox.5"));
  EXPECT_DOUBLE_EQ(m.BoardInfo.FirmwareVersion, 5.60);
  EXPECT_FALSE(m.anyPending());
}

TEST_F(UpdateProcedureTest, AFirmwareStoredWrongIsRefusedAtActivationAndTheActivationFails) {
  // The upload does not read back, so a block stored altered shows only in the module's sum.
  start({"--reboot-ms", "500", "--activated-firmware", "5.60", "--corrupt-stored-block", "1000"});
  ASSERT_TRUE(UpdateFirmware(m, file("firmware.bin", 131072, 30)));
  out.messages.clear();

  // The module refuses with "ERR checksum". FirmwarePending is cleared anyway, and the version
  // stays 5.52.
  EXPECT_FALSE(ActivateUpdate(m));

  EXPECT_TRUE(newSimLines().contains("firmware not activated"));
  EXPECT_TRUE(out.messages.contains("ERROR: Zarvox responded ERR checksum"));
  EXPECT_FALSE(out.messages.contains("Done."));
  EXPECT_TRUE(out.messages.contains("ERROR: Activation failed!"));
  EXPECT_DOUBLE_EQ(m.BoardInfo.FirmwareVersion, 5.52);
  EXPECT_FALSE(m.FirmwarePending);
}

TEST_F(UpdateProcedureTest, AModuleStillAwayAfterTheRebootWaitIsAFailedActivation) {
  // The module takes longer than the activation waits for it.
  start({"--reboot-ms", "60000"});
  ASSERT_TRUE(UpdateFirmware(m, file("firmware.bin", 131072, 40)));
  out.messages.clear();

  // The firmware is activated on the module, but the module does not answer in time. The run ends
  // with the resync error and a final activation error, with nothing pending and the panel not
  // busy.
  EXPECT_FALSE(ActivateUpdate(m));

  EXPECT_TRUE(newSimLines().contains("firmware activated"));
  EXPECT_TRUE(out.messages.contains("ERROR: ReSync failed!"));
  EXPECT_EQ(out.messages.last(), "ERROR: Activation failed! Zarvox.5 did not answer after the reboot.");
  EXPECT_FALSE(m.FirmwarePending);
  EXPECT_FALSE(m.PanelBusy());
}

TEST_F(UpdateProcedureTest, TheUpdateMenuAsksForEachKindsFileAndACancelledDialogSendsNothing) {
  start({});
  ASSERT_TRUE(ReadBoardInfo(m));  // the shadow flash the scan driver goes through
  folders().UpdatesFolder = dir.path() + u'/';
  // Each row is one entry of the update menu. It gives the file dialog's title, proposed name and
  // filter prefix, and for the two series also the line written before the dialog.
  const struct {
    int line;
    const char* title;
    const char* proposed;
    const char* filter;
    const char* before;  // the line written before the dialog, if any
  } lines[] = {
      {1, "Open Firmware Flash BIN File:", "firmware.bin", "BIN", nullptr},
      {2, "Open EEPROM (Default Settings) BIN File:", "eeprom.bin", "BIN", nullptr},
      {3, "Open FPGA Sound Engine BIN File:", "zarvox_main.bin", "BIN", nullptr},
      {4, "Open Scan Driver DAT File:", "scan.dat", "DAT", nullptr},
      {5, "Locate Waveset0.BIN File:", "waveset0.bin", "BIN", "Update all wavesets..."},
      {6, "Locate Taper1.DAT File:", "taper1.dat", "DAT", "Update all taperings..."},
      {7, "Open FIR coefficient DAT File:", "fir_coe.dat", "DAT", nullptr},
      {8, "Open Preset Block DAT File:", "presets.dat", "DAT", nullptr},
  };
  // Discards earlier reports, so the check after the loop sees only what the eight menu entries
  // sent.
  newSimLines();
  for (const auto& c : lines) {
    SCOPED_TRACE(c.line);
    out.messages.clear();
    // No path is scripted for these dialogs, so each ends as cancelled and the entry returns false
    // with the warning line.
    questions.fileQuestions.clear();
    EXPECT_FALSE(ComboBoxUpdateChange(m, c.line, true));
    ASSERT_EQ(questions.fileQuestions.size(), 1);
    const FileQuestion& q = questions.fileQuestions[0];
    EXPECT_EQ(q.title, c.title);
    EXPECT_EQ(q.proposedName, c.proposed);
    EXPECT_EQ(q.folder, folders().UpdatesFolder);
    EXPECT_TRUE(q.filter.startsWith(c.filter)) << q.filter.toStdString();
    QStringList expected{""};
    if (c.before) expected << c.before;
    expected << ""
             << "WARNING: Update failed or cancelled!";
    EXPECT_EQ(out.messages, expected);
  }
  // The eight cancelled dialogs sent nothing to the simulator.
  EXPECT_TRUE(newSimLines().isEmpty());

  // A scan driver taken: its lines, then the module re-initialised and read again.
  questions.paths = {file("scan.dat", 8192, 12)};
  EXPECT_TRUE(ComboBoxUpdateChange(m, 4, true));
  const QString reported = newSimLines();
  EXPECT_TRUE(reported.contains("scan driver copied from the shadow area"));
  ASSERT_GE(reported.indexOf("'8521="), 0);
  // The shadow copy ('8521=') must come before the re-initialisation ('RLD=1').
  EXPECT_LT(reported.indexOf("'8521="), reported.indexOf("'RLD=1'"));
  EXPECT_EQ(out.messages.mid(out.messages.size() - 2), (QStringList{"", "Done."}));

  // Not connected: nothing asked, nothing sent.
  linkState().Connected = false;
  questions.fileQuestions.clear();
  out.messages.clear();
  // With the link marked disconnected, the entry asks for no file and writes only one blank line.
  EXPECT_FALSE(ComboBoxUpdateChange(m, 1, true));
  EXPECT_TRUE(questions.fileQuestions.isEmpty());
  EXPECT_EQ(out.messages, QStringList{""});
}
