// zarvox5-cli's backups and restores against the simulator over both links, checked in the
// --state file the simulator writes when it stops.
#include "tests/maintenance/sim_flash.h"
#include "tests/support/cli_runner.h"
#include "tests/support/jack_server.h"
#include "tests/support/sim_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zarvox::test;

namespace {

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string show(const CliRun& r) { return "\nout: " + r.out.toStdString() + "\nerr: " + r.err.toStdString(); }

// The voice store of the simulator (flash block 940, 16-byte records), as selecting each
// voice loads it: the low 7 bits of its parameter bytes.
QByteArray voiceValues(const QString& state) {
  const QByteArray store = flashInStateFile(state, 940 * kBlock, 48 * 16);
  QByteArray values;
  // The first 32 records, upper and lower, give 12 values each and the last 16, pedal, give 16,
  // which makes the 640 values checked below.
  for (int record = 0; record < store.size() / 16; ++record)
    for (int i = 0; i < (record < 32 ? 12 : 16); ++i) values.append(char(store[record * 16 + i] & 0x7F));
  return values;
}

// Over the serial link (true) or MIDI (false); the simulator keeps its contents in a
// state file of the test's folder, so that a second run starts where the first stopped.
class CliBackupTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Set for both kinds of run; only MIDI runs also start their own JACK server.
    qputenv("ZARVOX_MIDI_API", "jack");
    if (!serial()) {
      jack = std::make_unique<JackServer>();
      ASSERT_TRUE(jack->started());
    }
  }
  void TearDown() override {
    // The simulator stops before the JACK server it may be connected to goes away.
    sim.reset();
    jack.reset();
    qunsetenv("ZARVOX_MIDI_API");
  }
  bool serial() const { return GetParam(); }
  void startSim(QStringList args = {}) {
    // Stopping a running simulator first lets it write the state file before the next one reads
    // it.
    sim.reset();
    args << "--state" << state();
    if (!serial()) args << "--midi";
    sim = std::make_unique<SimProcess>(args);
    ASSERT_TRUE(sim->started());
  }
  bool stopSim() { return sim->stop() == 0; }
  CliRun cli(QStringList args) {
    // Prepending the link and then the option leaves the arguments as "--serial PATH" or "--midi
    // PORT", followed by the test's own.
    args.prepend(serial() ? sim->linkPath() : QStringLiteral("Zarvox MIDI 1"));
    args.prepend(serial() ? QStringLiteral("--serial") : QStringLiteral("--midi"));
    return runCli(args, 300000);
  }
  QString state() const { return dir.filePath("module.state"); }
  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  QTemporaryDir dir;
  std::unique_ptr<JackServer> jack;
  std::unique_ptr<SimProcess> sim;
};

}  // namespace

TEST_P(CliBackupTest, BackupChangeAndRestoreBringTheModuleBack) {
  startSim();
  CliRun r = cli({"--progress", "backup-presets", "5", "-o", path("presets.dat")});
  ASSERT_EQ(r.exitCode, 0) << show(r);
  EXPECT_TRUE(r.out.contains("Save Presets 0..5 to DAT File \"presets.dat\"")) << show(r);
  EXPECT_TRUE(r.out.contains("Done.")) << show(r);
  EXPECT_TRUE(r.err.contains("progress: 100%")) << show(r);
  const QByteArray presets = readFile(path("presets.dat"));
  // Presets 0 to 5 give six 4096-byte records.
  ASSERT_EQ(presets.size(), 24576);

  r = cli({"--progress", "backup-voices", "-o", path("drawbar_voices.ini")});
  ASSERT_EQ(r.exitCode, 0) << show(r);
  EXPECT_TRUE(r.err.contains("progress: 100%")) << show(r);
  // 786 CRLF-ended lines; the restore below must report running the same number.
  EXPECT_EQ(readFile(path("drawbar_voices.ini")).count("\r\n"), 786);

  r = cli({"eeprom", "-o", path("eeprom_new.bin")});
  ASSERT_EQ(r.exitCode, 0) << show(r);
  ASSERT_TRUE(stopSim());
  // Presets 0 to 5 live in flash blocks 800 to 805; each backup record carries the first 512 bytes
  // of its block and is FF for the rest.
  const QByteArray presetFlash = flashInStateFile(state(), 800 * kBlock, 6 * kBlock);
  ASSERT_EQ(presetFlash.size(), 6 * kBlock);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(presets.mid(k * kBlock, 512), presetFlash.mid(k * kBlock, 512)) << k;
    EXPECT_EQ(presets.mid(k * kBlock + 512, kBlock - 512), QByteArray(kBlock - 512, '\xFF')) << k;
  }
  EXPECT_EQ(readFile(path("eeprom_new.bin")), eepromInStateFile(state()));
  const QByteArray voices = voiceValues(state());
  ASSERT_EQ(voices.size(), 16 * 40);

  // The module changes: presets initialised, two voices of each manual stored anew.
  startSim();
  ASSERT_EQ(cli({"cmd", "DFI=1"}).exitCode, 0);
  // Each manual gets one voice selected, one of its parameters changed and the voice stored back
  // under the same number.
  for (const char* line : {"1269=4", "1001=99", "901=4", "1270=9", "1017=1", "902=9", "1271=15", "1075=2", "903=15"})
    ASSERT_EQ(cli({"cmd", line}).exitCode, 0) << line;
  ASSERT_TRUE(stopSim());
  ASSERT_NE(voiceValues(state()), voices);
  // Both changes must show in the state file, or the restore below would prove nothing.
  ASSERT_NE(flashInStateFile(state(), 800 * kBlock, 512), presetFlash.left(512));

  startSim();
  r = cli({"restore-presets", path("presets.dat"), "--yes"});
  EXPECT_EQ(r.exitCode, 0) << show(r);
  EXPECT_TRUE(r.err.contains("Restore Presets will overwrite 6 presets (blocks 800 to 805) on the module. Go on?")) << show(r);
  EXPECT_TRUE(r.out.contains("File contains 5 presets")) << show(r);
  r = cli({"restore-voices", path("drawbar_voices.ini")});
  EXPECT_EQ(r.exitCode, 0) << show(r);
  EXPECT_TRUE(r.out.contains("Running script \"drawbar_voices.ini\" (786 lines)")) << show(r);
  ASSERT_TRUE(stopSim());
  const QByteArray restored = flashInStateFile(state(), 800 * kBlock, 6 * kBlock);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(restored.mid(k * kBlock, 512), presets.mid(k * kBlock, 512)) << k;
  EXPECT_EQ(voiceValues(state()), voices);
}

TEST_P(CliBackupTest, FailuresExitNonZeroWithAReasonAndLeaveFilesAlone) {
  // Block 802 holds preset 2, whose read then goes unanswered; refusing 8701 turns the EEPROM read
  // into an error.
  startSim({"--fail-block-read", "802", "--refuse", "8701"});
  ASSERT_TRUE(writeFile(path("presets.dat"), "old presets"));
  ASSERT_TRUE(writeFile(path("eeprom.bin"), "old image"));
  // A plain file where the folder should be: no one can write there, root included.
  ASSERT_TRUE(writeFile(path("locked"), "not a folder"));
  const QString locked = path("locked");

  const struct {
    QStringList args;
    int exitCode;
    const char* inErr;
  } cases[] = {
      {{"backup-presets", "5", "-o", path("presets.dat")}, 1, "ERROR: Preset 2 (block 802) could not be read; no file written."},
      {{"backup-presets", "0", "-o", path("none.dat")}, 2, "LAST must be a number from 1 to 99, not \"0\""},
      {{"backup-presets", "1", "-o", locked + "/presets.dat"}, 1, "ERROR: Could not write \"presets.dat\""},
      {{"backup-presets", "1", "-o", dir.path()}, 1, "it is a folder"},
      {{"backup-voices", "-o", locked + "/voices.ini"}, 1, "ERROR: Could not write \"voices.ini\""},
      {{"eeprom", "-o", path("eeprom.bin")}, 1, "reading the EEPROM image failed"},
      {{"restore-presets", path("missing.dat")}, 1, "ERROR: File not found or size does not match!"},
      {{"restore-voices", path("missing.ini")}, 1, "missing.ini"},
      {{"backup-presets", "5"}, 2, "backup-presets needs -o FILE"},
  };
  // Exit code 1 marks a failed operation and 2 a bad command line; no case may print Done.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun r = cli(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << show(r);
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.inErr))) << show(r);
    EXPECT_FALSE(r.out.contains("Done.")) << show(r);
  }
  // Earlier contents survive every failure, and apart from the state file no new file, hidden ones
  // included, is left in the folder.
  EXPECT_EQ(readFile(path("presets.dat")), "old presets");
  EXPECT_EQ(readFile(path("eeprom.bin")), "old image");
  EXPECT_EQ(readFile(locked), "not a folder");
  QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  files.removeAll("module.state");
  EXPECT_EQ(files, (QStringList{"eeprom.bin", "locked", "presets.dat"}));
}

TEST_P(CliBackupTest, YesAnswersTheScriptsPresetQuestion) {
  startSim();
  QTemporaryDir updates;
  ASSERT_TRUE(updates.isValid());
  // Two blocks of bytes, placed where the script's .UPDATE PRESET line looks for a preset file.
  const QByteArray presets = randomBytes(2 * kBlock, 21);
  ASSERT_TRUE(writeFile(updates.filePath("preset.dat"), presets));
  ASSERT_TRUE(writeFile(path("config.ini"), ".UPDATE PRESET\r\n"));

  CliRun r = cli({"run-script", path("config.ini"), "--updates", updates.path()});
  EXPECT_EQ(r.exitCode, 0) << show(r);
  // With no terminal to ask and no --yes, the question is answered No and nothing is uploaded.
  EXPECT_TRUE(r.err.contains("-> No (no terminal")) << show(r);
  EXPECT_FALSE(r.out.contains("Preset file upload OK.")) << show(r);

  r = cli({"run-script", path("config.ini"), "--updates", updates.path(), "--yes"});
  EXPECT_EQ(r.exitCode, 0) << show(r);
  EXPECT_TRUE(r.err.contains("-> Yes (--yes)")) << show(r);
  EXPECT_TRUE(r.out.contains("Preset file upload OK.")) << show(r);
  ASSERT_TRUE(stopSim());
  // Each 4096-byte part of the file lands in its own block, 800 then 801, checked over its first
  // 512 bytes.
  EXPECT_EQ(flashInStateFile(state(), 800 * kBlock, 512), presets.left(512));
  EXPECT_EQ(flashInStateFile(state(), 801 * kBlock, 512), presets.mid(kBlock, 512));
}

// A firmware image chosen by mistake, led by a line that reads as a module command.
TEST_P(CliBackupTest, AFileThatIsNotWhatItClaimsIsRefusedBeforeAnythingIsSent) {
  QByteArray image = "1005=42\r\n";
  // At i 0 the appended byte is 00, so the file holds a NUL right after its command-like first
  // line.
  for (int i = 0; image.size() < 131072; ++i) image.append(char((i * 7919 + (i >> 5)) & 0xFF));
  ASSERT_TRUE(writeFile(path("firmware.bin"), image));
  startSim({"--verbose"});
  // Output logged before the command-line runs is kept, so the check at the end covers the
  // simulator's whole activity.
  const QString before = QString::fromLocal8Bit(sim->errorOutput());
  CliRun r = cli({"run-script", path("firmware.bin"), "--yes"});
  EXPECT_EQ(r.exitCode, 1) << show(r);
  const QString shown = QDir::toNativeSeparators(path("firmware.bin"));
  EXPECT_TRUE(r.err.contains("ERROR: \"" + shown + "\" is not a script: it holds a NUL byte at offset") ||
              r.err.contains("ERROR: \"" + shown + "\" is not a script: it holds the control character"))
      << show(r);
  r = cli({"restore-presets", path("firmware.bin"), "--yes"});
  EXPECT_EQ(r.exitCode, 1) << show(r);
  EXPECT_TRUE(r.err.contains("ERROR: \"" + shown + "\" is not a preset backup: record 0 holds 0x")) << show(r);
  EXPECT_FALSE(r.err.contains("Go on?")) << show(r);
  // A size that is no whole number of records.
  ASSERT_TRUE(writeFile(path("short.dat"), QByteArray(4096 + 100, '\xFF')));
  r = cli({"restore-presets", path("short.dat"), "--yes"});
  EXPECT_EQ(r.exitCode, 1) << show(r);
  // 4196 is 4096 + 100, one record and a part.
  EXPECT_TRUE(r.err.contains("its size of 4196 bytes is not a whole number of 4096-byte records")) << show(r);
  const QString activity = before + QString::fromLocal8Bit(sim->errorOutput());
  // Neither the leading command line nor any upload may have reached the simulator.
  EXPECT_FALSE(activity.contains("'1005=42'")) << activity.toStdString();
  EXPECT_FALSE(activity.contains("upload block")) << activity.toStdString();
  ASSERT_TRUE(stopSim());
  // The first preset block must not hold the start of the image.
  EXPECT_NE(flashInStateFile(state(), 800 * kBlock, 512), image.mid(0, 512));
}

// Buttons that only the window has are named as unavailable, never skipped as if pressed.
TEST_P(CliBackupTest, WindowOnlyButtonsAreReportedUnavailable) {
  startSim();
  // Two button lines that only the window can carry out.
  ASSERT_TRUE(writeFile(path("config.ini"), ".Volume Pots\r\n.Save values...\r\n"));
  const CliRun r = cli({"run-script", path("config.ini")});
  // Unavailable buttons make the run fail with 1 while each one is still named.
  EXPECT_EQ(r.exitCode, 1) << show(r);
  for (const char* line : {"WARNING: Button VOLUMEPOTS not available", "WARNING: Button SAVEVALUES... not available"})
    EXPECT_TRUE(r.out.contains(line) || r.err.contains(line)) << line << show(r);
  EXPECT_FALSE(r.out.contains("not found")) << show(r);
}

// Runs every test twice, named Serial for true and Midi for false.
INSTANTIATE_TEST_SUITE_P(Links, CliBackupTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Serial" : "Midi"; });
