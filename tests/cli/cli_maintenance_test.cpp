// zarvox5-cli's maintenance commands against the simulator, over the serial link and over MIDI on JACK.
#include "tests/support/cli_runner.h"
#include "tests/support/jack_server.h"
#include "tests/support/sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <signal.h>

using namespace zarvox::test;

// All eight cases run in array order as separate CLI processes against one verbose simulator, so
// effects of earlier cases (the finalize name, the confirmed sd-update) remain in the simulator's
// report checked after the loop.
TEST(CliMaintenance, CommandsAnswerAndFailTruthfully) {
  SimProcess sim({"--verbose"});
  ASSERT_TRUE(sim.started());
  const QStringList serial{"--serial", sim.linkPath()};
  QTemporaryDir dir;
  QFile big(dir.filePath("big.dat"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // The expected send-zudiriza error quotes this size, so changing it means changing that case's
  // expected text as well.
  big.write(QByteArray(16388, '\0'));
  big.close();

  // Each case holds the arguments given after the serial link, the expected exit code, and text
  // that must appear in stdout and in stderr; an empty string always passes, since
  // QString::contains("") is true.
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
    const CliRun r = runCli(serial + c.args);
    // Joins the arguments with both output streams so a failing expectation shows the whole run.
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
  // sd-update 2 runs twice, but only the run with --yes may reach the module; the unconfirmed one
  // cancels for lack of a terminal.
  EXPECT_EQ(reported.count("'UPD1=1'"), 1);  // only the confirmed one
  EXPECT_FALSE(reported.contains("'RCS="));
}

namespace {

// Returns the full path, or an empty string when the file cannot be opened; QFile's destructor
// closes and flushes the file before a CLI run reads it, and callers that ignore the return value
// rely on the name alone.
QString writeBytes(const QTemporaryDir& dir, const QString& name, int size, char fill) {
  QFile file(dir.filePath(name));
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(QByteArray(size, fill));
  return file.fileName();
}

// What the simulator reported so far; its report reaches us as events run.
QString simReport(SimProcess& sim, QString& seen) {
  // Same 300 ms event pump as in CliMaintenance, so that the report of the last run has arrived.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  // Appending to seen keeps everything reported across calls; callers note seen's length
  // beforehand and look only at what one run added.
  seen += QString::fromLocal8Bit(sim.errorOutput());
  return seen;
}

}  // namespace

// Help must succeed with no --serial or --midi given, so no link is opened for it.
TEST(CliUpdate, HelpNamesTheKindsAndOptionsWithoutAModule) {
  const CliRun r = runCli({"update", "--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.contains("update KIND FILE [KIND FILE ...] [--updates DIR] [--no-shadow] [--verify] [--activate]"));
  EXPECT_TRUE(r.out.contains("firmware, eeprom, fpga, scan, wavesets, taperings, fir, presets"));
}

TEST(CliUpdate, FirmwareAndEepromFromTheUpdatesFolderAreActivatedInTheSameRun) {
  // The simulator restarts 500 ms after activation and then reports firmware 5.60, so "FW: 5.60"
  // in the output can only come from board info read after the reboot.
  SimProcess sim({"--verbose", "--reboot-ms", "500", "--activated-firmware", "5.60"});
  ASSERT_TRUE(sim.started());
  QTemporaryDir updates;
  writeBytes(updates, "firmware.bin", 131072, '\x11');
  writeBytes(updates, "eeprom.bin", 4096, '\x22');

  // --updates names the folder in which the bare file names given to update are looked up.
  const CliRun r = runCli({"--serial", sim.linkPath(), "--updates", updates.path(), "--progress", "update", "firmware",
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
  // The report must list the EEPROM activation before the firmware activation.
  EXPECT_LT(reported.indexOf("EEPROM activated"), reported.indexOf("firmware activated"));
  EXPECT_TRUE(reported.contains("back from the reboot"));
}

TEST(CliUpdate, BadInputEndsWithAReasonAndAnExitCodeAndNothingIsSentOrActivated) {
  // The simulator refuses 8501; short.bin is one byte shorter than the 131072-byte firmware files
  // used in the other tests.
  SimProcess sim({"--verbose", "--refuse", "8501"});
  ASSERT_TRUE(sim.started());
  QTemporaryDir updates;
  const QString eeprom = writeBytes(updates, "eeprom.bin", 4096, '\x22');
  writeBytes(updates, "short.bin", 131071, '\x11');
  const QStringList serial{"--serial", sim.linkPath(), "--updates", updates.path()};
  QString seen;
  // Reading the report once here puts everything from startup into seen, so each case below checks
  // only the text its own run added.
  simReport(sim, seen);

  // Files that cannot be used end with exit code 1, malformed command lines with 2; in neither
  // case may "Done." be printed or any 'RCB=' reach the module.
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
    const CliRun r = runCli(serial + c.args);
    const std::string trace = c.args.join(' ').toStdString() + "\nout: " + r.out.toStdString() + "\nerr: " + r.err.toStdString();
    EXPECT_EQ(r.exitCode, c.exitCode) << trace;
    EXPECT_TRUE(r.err.contains(c.inErr)) << trace;
    EXPECT_FALSE(r.out.contains("Done.")) << trace;
    const QString before = seen;
    EXPECT_FALSE(simReport(sim, seen).mid(before.size()).contains("RCB=")) << trace;
  }
  // An --updates folder that does not exist ends the run with exit code 1, even though the EEPROM
  // file is given by its full path.
  EXPECT_EQ(runCli({"--updates", updates.filePath("none"), "--serial", sim.linkPath(), "update", "eeprom", eeprom}).exitCode, 1);

  // The second file fails: the first one stays uploaded, nothing is activated.
  CliRun r = runCli(serial + QStringList{"update", "eeprom", "eeprom.bin", "firmware", "short.bin", "--activate"});
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  QString fresh = simReport(sim, seen);
  // The EEPROM upload that did happen leaves 'WFB=953' in the report; the absence of '8501=' shows
  // no activation was requested.
  EXPECT_TRUE(fresh.contains("'WFB=953'"));
  EXPECT_FALSE(fresh.contains("'8501="));

  // The module refuses the activation: the run fails and says why.
  r = runCli(serial + QStringList{"update", "eeprom", "eeprom.bin", "--activate"});
  // The second run reaches activation, which the simulator refuses; the CLI must name both the
  // module's ERR reply and the failed activation.
  EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
  EXPECT_TRUE(r.err.contains("ERROR: Zarvox responded ERR")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("ERROR: Activation failed!")) << r.err.toStdString();
  EXPECT_FALSE(r.out.contains("Done.")) << r.out.toStdString();
  EXPECT_TRUE(simReport(sim, seen).contains("'8501="));
}

// Over MIDI the ports vanish while the module restarts, so the CLI has to reopen them before it
// can read the new firmware version.
TEST(CliUpdate, OverMidiTheFirmwareIsActivatedAndTheModuleFoundAgainThroughItsReopenedPorts) {
  qputenv("ZARVOX_MIDI_API", "jack");
  JackServer jack;
  ASSERT_TRUE(jack.started());
  // Not verbose: nobody reads the simulator's report while the CLI runs, and a full pipe would stop it.
  SimProcess sim({"--midi", "--reboot-ms", "2000", "--activated-firmware", "5.60"});
  ASSERT_TRUE(sim.started());
  QTemporaryDir updates;
  writeBytes(updates, "firmware.bin", 131072, '\x33');

  const CliRun r = runCli(
      {"--log", "--midi", "Zarvox MIDI 1", "--updates", updates.path(), "update", "firmware", "firmware.bin", "--activate"});

  const std::string trace = "out: " + r.out.toStdString() + "\nerr: " + r.err.toStdString();
  EXPECT_EQ(r.exitCode, 0) << trace;
  EXPECT_TRUE(r.err.contains("# Re-Open MIDI Port(s)")) << trace;
  // The module reports the new version only once it took the firmware and restarted.
  EXPECT_TRUE(r.out.contains("FW: 5.60 Zarvox.5")) << trace;
  // The log's "### ERROR" lines of the ports going away during the restart are expected; no panel error.
  EXPECT_FALSE(r.err.contains(QRegularExpression("^ERROR", QRegularExpression::MultilineOption))) << trace;
  // Clears the variable so later tests in this process do not inherit the JACK choice.
  qunsetenv("ZARVOX_MIDI_API");
}

TEST(CliBoard, OneUnansweredBoardQueryShowsMinusOneAndFailsOnlyBoardInfo) {
  // The simulator never answers the 8204 query; every command below prints the board summary, but
  // only board-info fails because of the missing value.
  SimProcess sim({"--verbose", "--ignore-query", "8204", "--reboot-ms", "300"});
  ASSERT_TRUE(sim.started());
  QTemporaryDir dir;
  // dsp-update runs the program given with --updater; this script exits 0 at once.
  const QString updater = dir.filePath("DreamDFU");
  {
    // The inner scope closes the script before its permissions change and before the CLI runs it.
    QFile script(updater);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 0\n");
  }
  // Owner-executable, so that the CLI can start it.
  QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QStringList serial{"--serial", sim.linkPath()};
  const struct {
    QStringList args;
    int exitCode;
  } cases[] = {
      {{"board-info"}, 1},
      {{"reinit"}, 0},
      {{"reboot"}, 0},
      {{"finalize", "--name", "Shop"}, 0},
      {{"dsp-update", "--updater", updater}, 0},
  };
  // For each case the summary must be complete apart from the one field, and the closing reason
  // appears only for board-info, once.
  for (const auto& c : cases) {
    const CliRun r = runCli(serial + c.args);
    const std::string trace = c.args.join(' ').toStdString() + "\nout: " + r.out.toStdString() + "\nerr: " + r.err.toStdString();
    EXPECT_EQ(r.exitCode, c.exitCode) << trace;
    // Every line of the board is printed, the missing value as -1 with a warning naming its query.
    EXPECT_TRUE(r.out.contains("Serial: 12345  FPGA: 15032024")) << trace;
    EXPECT_TRUE(r.out.contains("DSP Version: FFFFFF.7F")) << trace;
    EXPECT_TRUE(r.err.contains("WARNING: No answer to \"8204?\"; its field shows -1.")) << trace;
    EXPECT_FALSE(r.err.contains("ERROR")) << trace;
    // The board's own command ends with its reason, once.
    EXPECT_EQ(r.err.count("zarvox5-cli: 1 board value did not arrive (8204?)\n"), c.args[0] == "board-info" ? 1 : 0) << trace;
  }
}

TEST(CliUpdate, ARefusedEepromActivationDoesNotHideTheFirmwareTakenInTheSameStep) {
  // With 8501 refused, the EEPROM activation fails while the firmware activation in the same
  // ACTIVATE step succeeds, and the outcome has to report each of them separately.
  SimProcess sim({"--verbose", "--reboot-ms", "300", "--activated-firmware", "5.60", "--refuse", "8501"});
  ASSERT_TRUE(sim.started());
  QTemporaryDir updates;
  writeBytes(updates, "firmware.bin", 131072, '\x11');
  writeBytes(updates, "eeprom.bin", 4096, '\x22');
  QFile script(updates.filePath("update.ini"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // The script file uses CRLF line endings: upload firmware, upload EEPROM, activate, then print
  // board info.
  script.write(".UPDATE FIRMW\r\n.UPDATE EEPR\r\n.ACTIVATE\r\n.Board Info\r\n");
  script.close();

  const CliRun r = runCli({"--serial", sim.linkPath(), "--updates", updates.path(), "run-script", script.fileName()});

  const std::string trace = "out: " + r.out.toStdString() + "\nerr: " + r.err.toStdString();
  // The refused EEPROM activation fails the run, but the reboot into 5.60 and its preset
  // initialisation still have to be reported.
  EXPECT_EQ(r.exitCode, 1) << trace;
  EXPECT_TRUE(r.err.contains("ERROR: Zarvox responded ERR")) << trace;
  EXPECT_TRUE(r.out.contains("EEPROM not activated.")) << trace;
  EXPECT_TRUE(r.out.contains("Firmware activated.")) << trace;
  EXPECT_TRUE(r.out.contains("FW: 5.60 Zarvox.5")) << trace;
  // The version jump's preset initialisation runs for the firmware that was taken.
  EXPECT_TRUE(r.out.contains("Preset structure has changed, presets are initialized.")) << trace;
  EXPECT_TRUE(r.err.contains("ERROR: Failed at command ACTIVATE")) << trace;
  EXPECT_TRUE(r.out.contains("Firmware activated, EEPROM not activated.")) << trace;
  // The firmware must not be reported as not activated anywhere, even though the step as a whole
  // failed.
  EXPECT_FALSE(r.out.contains("FPGA/Firmware not activated.") || r.err.contains("FPGA/Firmware not activated.")) << trace;
  EXPECT_FALSE(r.err.contains("did not answer after the reboot")) << trace;
  QString seen;
  const QString reported = simReport(sim, seen);
  EXPECT_TRUE(reported.contains("firmware activated")) << reported.toStdString();
  EXPECT_TRUE(reported.contains("'DFI=1'")) << reported.toStdString();
}

// ZARVOX_MIDI_API is set to jack with no JACK server running, so looking for MIDI fails; a serial
// run must stay silent about it, and ports must say it once as INFO.
TEST(CliMidiService, AMissingServiceIsSaidOnceAsInformationAndOnlyWhereMidiIsLookedFor) {
  SimProcess sim;
  ASSERT_TRUE(sim.started());
  // JACK only, and no server runs for this process.
  qputenv("ZARVOX_MIDI_API", "jack");
  // The variable is set only around these two runs, so the simulator started above is unaffected.
  const CliRun serial = runCli({"--log", "--serial", sim.linkPath(), "board-info"});
  const CliRun ports = runCli({"--log", "ports"});
  qunsetenv("ZARVOX_MIDI_API");
  EXPECT_EQ(serial.exitCode, 0) << serial.err.toStdString();
  EXPECT_FALSE(serial.err.contains("No MIDI service")) << serial.err.toStdString();
  EXPECT_EQ(ports.exitCode, 0) << ports.err.toStdString();
  EXPECT_EQ(ports.err.count("No MIDI service"), 1) << ports.err.toStdString();
  EXPECT_TRUE(ports.err.contains("# INFO: No MIDI service (JACK: no server running)")) << ports.err.toStdString();
}

// Ctrl+C during an upload on a slow wire: the block on its way is finished, the upload stops
// there, the summary names the blocks stored, the exit code is 130, and the module takes the
// next command at once.
TEST(CliInterrupt, CtrlCStopsAnUploadAtABlockBoundary) {
  // At 57600 baud each 4096-byte block takes long enough for SIGINT to arrive in the middle of the
  // upload.
  SimProcess sim({"--verbose", "--baud", "57600"});
  ASSERT_TRUE(sim.started());
  QTemporaryDir dir;
  const QString path = dir.filePath("firmware.bin");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  QByteArray data(131072, '\0');
  for (int i = 0; i < data.size(); ++i) data[i] = char((i * 131 + i / 4096) & 0xFF);
  f.write(data);
  f.close();

  QProcess p;
  // Reading standard input from the null device means the CLI runs without a terminal on its
  // input.
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(QStringLiteral(ZARVOX_CLI_PATH), {"--serial", sim.linkPath(), "--log", "upload", path, "--block", "992"});
  ASSERT_TRUE(p.waitForStarted());
  QByteArray err;
  QElapsedTimer clock;
  clock.start();
  // Reads stderr in 200 ms steps until block #994 is logged, the CLI exits, or 60 s pass.
  while (!err.contains("Block #994 sent") && clock.elapsed() < 60000 && p.state() == QProcess::Running) {
    p.waitForReadyRead(200);
    err += p.readAllStandardError();
  }
  ASSERT_TRUE(err.contains("Block #994 sent")) << err.toStdString();
  // SIGINT is the signal a terminal sends on Ctrl+C.
  ASSERT_EQ(::kill(pid_t(p.processId()), SIGINT), 0);
  ASSERT_TRUE(p.waitForFinished(20000));
  err += p.readAllStandardError();
  const QString text = QString::fromLocal8Bit(err);
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  // 130 is 128 plus SIGINT's number 2, the usual shell convention for a signal ending a program.
  EXPECT_EQ(p.exitCode(), 130) << text.toStdString();
  // The captured number is the last block stored.
  static const QRegularExpression summary(
      R"(zarvox5-cli: stopped by Ctrl\+C\. Upload stopped: blocks #992 to #(\d+) were stored\.)");
  const auto match = summary.match(text);
  ASSERT_TRUE(match.hasMatch()) << text.toStdString();
  const int last = match.captured(1).toInt();
  // The file spans 131072 / 4096 = 32 blocks, #992 to #1023, so a stop after #994 and before the
  // final block gives 994 <= last <= 1022.
  EXPECT_GE(last, 994);
  EXPECT_LT(last, 1023);
  // The log names the block where the upload stopped, one past the last stored: last 996 gives
  // "stopped at block #997; blocks #992 to #996".
  EXPECT_TRUE(
      text.contains(QStringLiteral("# Upload stopped at block #%1; blocks #992 to #%2 were stored.").arg(last + 1).arg(last)))
      << text.toStdString();
  // The upload did not finish, so no checksum may be printed.
  EXPECT_FALSE(p.readAllStandardOutput().contains("Checksum:"));

  // The module answers the next command at once, and holds the last block stored.
  const CliRun after = runCli({"--serial", sim.linkPath(), "flash-block", QString::number(last), "-o", dir.filePath("b.bin")});
  // A flash read right after the interrupt must succeed, so the module is not left waiting in the
  // middle of a block.
  ASSERT_EQ(after.exitCode, 0) << after.err.toStdString();
  // Every block the summary names reached the module, and none after it.
  EXPECT_TRUE(sim.waitForErrorOutput(QStringLiteral("'8702=%1'").arg(last).toUtf8()));
  const QString activity = QString::fromLocal8Bit(sim.errorOutput());
  // Exactly the named blocks arrived: for last 996 that is 996 - 992 + 1 = 5 "upload block
  // received" lines.
  EXPECT_EQ(activity.count("upload block received"), last - 992 + 1) << activity.toStdString();
  QFile block(dir.filePath("b.bin"));
  ASSERT_TRUE(block.open(QIODevice::ReadOnly));
  // A flash read returns the first 512 bytes of a 4096-byte block, so block last maps to offset
  // (last - 992) * 4096 in the file.
  EXPECT_EQ(block.readAll(), data.mid((last - 992) * 4096, 512));
}
