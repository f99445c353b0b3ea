// zarvox5-cli's maintenance commands against the simulator, over the serial link and over MIDI on JACK.
#include "tests/support/jack_server.h"
#include "tests/support/sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zarvox::test;

namespace {

struct CliResult {
  int exitCode = -1;
  QString out;
  QString err;
};

// Started without a terminal on stdin: no question may wait for one.
CliResult cli(const QStringList& args) {
  QProcess p;
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(QStringLiteral(ZARVOX_CLI_PATH), args);
  CliResult r;
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

}  // namespace

TEST(CliMaintenance, CommandsAnswerAndFailTruthfully) {
  SimProcess sim({"--verbose"});
  ASSERT_TRUE(sim.started());
  const QStringList serial{"--serial", sim.linkPath()};
  QTemporaryDir dir;
  QFile big(dir.filePath("big.dat"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write(QByteArray(16388, '\0'));
  big.close();

  const struct {
    QStringList args;
    int exitCode;
    const char* inOut;
    const char* inErr;
  } cases[] = {
      {{"finalize", "--name", " Music Shop "}, 0, "Customer Name: Music Shop", "-> No (option)"},
      {{"sd-update", "2"}, 1, "", "-> Cancel (no terminal"},
      {{"--yes", "sd-update", "2"}, 0, "Done.", ""},
      {{"sd-update", "7"}, 2, "", "LINE must be a number from 1 to 6, not \"7\""},
      {{"send-zudiriza", big.fileName()}, 1, "", "ERROR: File size 16388"},
      {{"reinit"}, 0, "ReInit Zarvox.5 to Board Defaults...", ""},
      {{"activate"}, 1, "Done.", "nothing was pending in this run"},
      {{"reinit", "--name", "x"}, 2, "", "--name belongs to finalize"},
  };
  for (const auto& c : cases) {
    const CliResult r = cli(serial + c.args);
    const std::string trace = c.args.join(' ').toStdString() + "\nout: " + r.out.toStdString() + "\nerr: " + r.err.toStdString();
    EXPECT_EQ(r.exitCode, c.exitCode) << trace;
    EXPECT_TRUE(r.out.contains(c.inOut)) << trace;
    EXPECT_TRUE(r.err.contains(c.inErr)) << trace;
  }
  // The simulator's report reaches us as events run.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  const QString reported = QString::fromLocal8Bit(sim.errorOutput());
  EXPECT_TRUE(reported.contains("'USR=\"Music Shop\"'"));
  EXPECT_EQ(reported.count("'UPD1=1'"), 1);  // only the confirmed one
  EXPECT_FALSE(reported.contains("'RCS="));
}

namespace {

QString writeBytes(const QTemporaryDir& dir, const QString& name, int size, char fill) {
  QFile file(dir.filePath(name));
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(QByteArray(size, fill));
  return file.fileName();
}

// What the simulator reported so far; its report reaches us as events run.
QString simReport(SimProcess& sim, QString& seen) {
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  seen += QString::fromLocal8Bit(sim.errorOutput());
  return seen;
}

}  // namespace

TEST(CliUpdate, HelpNamesTheKindsAndOptionsWithoutAModule) {
  const CliResult r = cli({"update", "--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.contains("update KIND FILE [KIND FILE ...] [--updates DIR] [--no-shadow] [--verify] [--activate]"));
  EXPECT_TRUE(r.out.contains("firmware, eeprom, fpga, scan, wavesets, taperings, fir, presets"));
}

TEST(CliUpdate, FirmwareAndEepromFromTheUpdatesFolderAreActivatedInTheSameRun) {
  SimProcess sim({"--verbose", "--reboot-ms", "500", "--activated-firmware", "5.60"});
  ASSERT_TRUE(sim.started());
  QTemporaryDir updates;
  writeBytes(updates, "firmware.bin", 131072, '\x11');
  writeBytes(updates, "eeprom.bin", 4096, '\x22');

  const CliResult r = cli({"--serial", sim.linkPath(), "--updates", updates.path(), "--progress", "update", "firmware",
                           "firmware.bin", "eeprom", "eeprom.bin", "--activate"});

  const std::string trace = "out: " + r.out.toStdString() + "\nerr: " + r.err.toStdString();
  EXPECT_EQ(r.exitCode, 0) << trace;
  EXPECT_TRUE(r.out.contains("Sending EEPROM file \"eeprom.bin\"...")) << trace;
  EXPECT_TRUE(r.out.contains("Activate new Firmware and Reboot\nReboot, takes approx. 20 sec.\nDone.")) << trace;
  EXPECT_TRUE(r.out.contains("FW: 5.60 Zarvox.5")) << trace;
  EXPECT_TRUE(r.err.contains("progress: 100%")) << trace;
  EXPECT_FALSE(r.err.contains("ERROR")) << trace;
  QString seen;
  const QString reported = simReport(sim, seen);
  EXPECT_LT(reported.indexOf("EEPROM activated"), reported.indexOf("firmware activated"));
  EXPECT_TRUE(reported.contains("back from the reboot"));
}

TEST(CliUpdate, BadInputEndsWithAReasonAndAnExitCodeAndNothingIsSentOrActivated) {
  SimProcess sim({"--verbose", "--refuse", "8501"});
  ASSERT_TRUE(sim.started());
  QTemporaryDir updates;
  const QString eeprom = writeBytes(updates, "eeprom.bin", 4096, '\x22');
  writeBytes(updates, "short.bin", 131071, '\x11');
  const QStringList serial{"--serial", sim.linkPath(), "--updates", updates.path()};
  QString seen;
  simReport(sim, seen);

  const struct {
    QStringList args;
    int exitCode;
    const char* inErr;
  } refusedBeforeSending[] = {
      {{"update", "firmware", "missing.bin"}, 1, "no file missing.bin: looked for "},
      {{"update", "firmware", updates.path()}, 1, "no file "},
      {{"update", "firmware", "short.bin"}, 1, "firmware update failed; nothing activated"},
      {{"update", "wavesets", "short.bin"}, 1, "ERROR: File not found or size does not match!"},
      {{"update", "firmware"}, 2, "update takes pairs of KIND FILE"},
      {{"update", "bios", "short.bin"}, 2, "unknown kind bios"},
      {{"update", "eeprom", "eeprom.bin", "--name", "x"}, 2, "--name belongs to finalize"},
  };
  for (const auto& c : refusedBeforeSending) {
    const CliResult r = cli(serial + c.args);
    const std::string trace = c.args.join(' ').toStdString() + "\nout: " + r.out.toStdString() + "\nerr: " + r.err.toStdString();
    EXPECT_EQ(r.exitCode, c.exitCode) << trace;
    EXPECT_TRUE(r.err.contains(c.inErr)) << trace;
    EXPECT_FALSE(r.out.contains("Done.")) << trace;
    const QString before = seen;
    EXPECT_FALSE(simReport(sim, seen).mid(before.size()).contains("RCB=")) << trace;
  }
  EXPECT_EQ(cli({"--updates", updates.filePath("none"), "--serial", sim.linkPath(), "update", "eeprom", eeprom}).exitCode, 1);

  // The second file fails: the first one stays uploaded, nothing is activated.
  CliResult r = cli(serial + QStringList{"update", "eeprom", "eeprom.bin", "firmware", "short.bin", "--activate"});
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  QString fresh = simReport(sim, seen);
  EXPECT_TRUE(fresh.contains("'WFB=953'"));
  EXPECT_FALSE(fresh.contains("'8501="));

  // The module refuses the activation: the run fails and says why.
  r = cli(serial + QStringList{"update", "eeprom", "eeprom.bin", "--activate"});
  EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
  EXPECT_TRUE(r.err.contains("ERROR: Zarvox responded ERR")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("ERROR: Activation failed!")) << r.err.toStdString();
  EXPECT_FALSE(r.out.contains("Done.")) << r.out.toStdString();
  EXPECT_TRUE(simReport(sim, seen).contains("'8501="));
}

TEST(CliUpdate, OverMidiTheFirmwareIsActivatedAndTheModuleFoundAgainThroughItsReopenedPorts) {
  qputenv("ZARVOX_MIDI_API", "jack");
  JackServer jack;
  ASSERT_TRUE(jack.started());
  // Not verbose: nobody reads the simulator's report while the CLI runs, and a full pipe would stop it.
  SimProcess sim({"--midi", "--reboot-ms", "2000", "--activated-firmware", "5.60"});
  ASSERT_TRUE(sim.started());
  QTemporaryDir updates;
  writeBytes(updates, "firmware.bin", 131072, '\x33');

  const CliResult r = cli(
      {"--log", "--midi", "Zarvox MIDI 1", "--updates", updates.path(), "update", "firmware", "firmware.bin", "--activate"});

  const std::string trace = "out: " + r.out.toStdString() + "\nerr: " + r.err.toStdString();
  EXPECT_EQ(r.exitCode, 0) << trace;
  EXPECT_TRUE(r.err.contains("# Re-Open MIDI Port(s)")) << trace;
  // The module reports the new version only once it took the firmware and restarted.
  EXPECT_TRUE(r.out.contains("FW: 5.60 Zarvox.5")) << trace;
  // The log's "### ERROR" lines of the ports going away during the restart are expected; no panel error.
  EXPECT_FALSE(r.err.contains(QRegularExpression("^ERROR", QRegularExpression::MultilineOption))) << trace;
  qunsetenv("ZARVOX_MIDI_API");
}
