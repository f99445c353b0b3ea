/*
 * Holds the CLI's shared helpers (failure and info lines, output writing, number checks) and the
 * table that ties each command name to its argument synopsis, help text, argument counts, file
 * mode, runner and optional checker. The check functions see the arguments before the connect, so
 * the runners here parse them with toInt and do not test them again. Runners talk to the module
 * through the link's request functions and print results on stdout. Every failure goes through
 * cliFail to stderr and returns kExitFailure.
 */
#include "cli/cli_commands.h"

#include "cli/board_commands.h"
#include "cli/diff_command.h"
#include "cli/script_commands.h"
#include "cli/editor_commands.h"
#include "cli/upload_command.h"
#include "cli/maintenance_commands.h"
#include "cli/update_command.h"

#include "link/base/link_state.h"
#include "link/base/wait.h"
#include "link/command_layer.h"
#include "link/midi/midi_port_checks.h"
#include "link/midi/midi_ports.h"
#include "link/midi_port_management.h"
#include "link/serial/serial_line.h"
#include "link/sysex/sysex_messages.h"

#include "cli/cli_options.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

using namespace zarvox;

// Always returns kExitFailure, so a runner can end with `return cliFail(...)`.
int cliFail(const QString& reason) {
  std::fprintf(stderr, "zarvox5-cli: %s\n", reason.toLocal8Bit().constData());
  return kExitFailure;
}

// When the command's data goes to stdout, progress lines move to stderr so they never mix into the
// data. The quiet option drops them entirely.
void cliInfo(const QString& line) {
  if (cliOptions().quiet) return;
  std::FILE* to = cliOptions().dataOnStdout ? stderr : stdout;
  std::fprintf(to, "%s\n", line.toLocal8Bit().constData());
  std::fflush(to);
}

bool isStdio(const QString& file) { return file == u"-"; }

// A stdout write fails if fewer bytes than given were written or the flush fails. A file goes
// through QSaveFile, which replaces the target only at commit, so a failed write leaves any
// earlier file as it was.
bool writeOutput(const QString& file, const QByteArray& bytes) {
  if (isStdio(file)) {
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) || std::fflush(stdout) != 0) {
      cliFail(QStringLiteral("cannot write to standard output"));
      return false;
    }
    return true;
  }
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    cliFail(QStringLiteral("cannot write %1: %2").arg(QFileInfo(file).absoluteFilePath(), out.errorString()));
    return false;
  }
  return true;
}

// Returns an empty string when the text is an int within low..high inclusive, else the message.
// For example, ("N", "20000", 0, 16383) gives: N must be a number from 0 to 16383, not "20000".
// Text that is not a number, such as "abc", fails toInt and gets the same message.
QString numberProblem(const QString& what, const QString& text, int low, int high) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (ok && value >= low && value <= high) return {};
  return QStringLiteral("%1 must be a number from %2 to %3, not \"%4\"").arg(what).arg(low).arg(high).arg(text);
}

namespace {

// How long cmd, get and set wait for the module's reply, in milliseconds.
constexpr int kReplyMs = 1000;

void printLine(const QString& text) {
  std::printf("%s\n", text.toLocal8Bit().constData());
  std::fflush(stdout);
}

// Copies the first size bytes of the link's receive buffer, which the read just before this call
// filled.
int writeBlock(const QString& file, int size) {
  const auto* data = reinterpret_cast<const char*>(linkState().BlockReceiveBuffer.data());
  return writeOutput(file, QByteArray(data, size)) ? kExitOk : kExitFailure;
}

QString checkGet(const QStringList& args) { return numberProblem(QStringLiteral("N"), args[0], 0, 16383); }

QString checkSet(const QStringList& args) {
  if (QString p = numberProblem(QStringLiteral("N"), args[0], 0, 16383); !p.isEmpty()) return p;
  return numberProblem(QStringLiteral("V"), args[1], -8192, 16383);
}

QString checkValues(const QStringList& args) {
  if (QString p = numberProblem(QStringLiteral("FIRST"), args[0], 0, 16383); !p.isEmpty()) return p;
  // FIRST is already known to be valid here. The COUNT limit keeps the range at or below parameter
  // 16383: FIRST 16380 allows COUNT 1 to 4.
  return numberProblem(QStringLiteral("COUNT"), args[1], 1, 16384 - args[0].toInt());
}

QString checkFlashBlock(const QStringList& args) { return numberProblem(QStringLiteral("N"), args[0], 0, 1023); }
QString checkSdUpdate(const QStringList& args) { return numberProblem(QStringLiteral("LINE"), args[0], 1, 6); }
QString checkBackupPresets(const QStringList& args) { return numberProblem(QStringLiteral("LAST"), args[0], 1, 99); }

// Lists the cable rows, then rescans both MIDI port lists and runs AutoSelectPorts, so the '*'
// marks show the ports a connect would preselect.
int runPorts(const QStringList&, const QString&) {
  RefreshFtdiDevices();
  const auto& rows = linkState().FtdiDevices;
  printLine(QStringLiteral("Serial devices:"));
  for (int i = 0; i < int(rows.size()); ++i)
    printLine(QStringLiteral("  Device %1  %2  %3")
                  .arg(i)
                  .arg(QString::fromLocal8Bit(rows[i].serialNumber), QString::fromLocal8Bit(rows[i].description)));
  MidiInputPorts().Rescan();
  MidiOutputPorts().Rescan();
  ReportMidiServiceProblem();
  AutoSelectPorts();
  for (auto [title, checks] : {std::pair{"MIDI inputs:", &midiInputChecks()}, std::pair{"MIDI outputs:", &midiOutputChecks()}}) {
    printLine(QString::fromLatin1(title));
    for (int line = 0; line < checks->count(); ++line)
      printLine(QStringLiteral("  %1 %2  %3")
                    .arg(checks->isChecked(line) ? QStringLiteral("*") : QStringLiteral(" "))
                    .arg(line)
                    .arg(checks->name(line)));
  }
  return kExitOk;
}

int runCmd(const QStringList& args, const QString&) {
  // The text is checked against the SysEx command rules only on a MIDI link. The reply is printed
  // whether or not the send succeeded.
  if (linkState().MidiOpen)
    if (const QString problem = sysex::cmdStringProblem(args[0]); !problem.isEmpty()) return cliFail(problem);
  QString reply;
  const bool ok = SendCmd(args[0], kReplyMs, reply);
  printLine(reply);
  return ok ? kExitOk : cliFail(QStringLiteral("the module answered \"%1\"").arg(reply));
}

int runGet(const QStringList& args, const QString&) {
  const int param = args[0].toInt();  // checked before the connect
  QString reply;
  if (!QueryParam(param, kReplyMs, reply)) return cliFail(QStringLiteral("no reply for #%1").arg(param));
  printLine(reply);
  return kExitOk;
}

int runSet(const QStringList& args, const QString&) {
  // The extra tests catch refusals that SetParam itself reports as success: a reply containing
  // "ERR" or a failed SysEx status.
  const int param = args[0].toInt(), value = args[1].toInt();
  QString reply;
  // SetParam lets a reply that starts with "ERR" pass; from a shell any refusal is a failure.
  if (!SetParam(param, value, kReplyMs, reply) || reply.contains(QLatin1String("ERR")) || LastSysExStatusFailed())
    return cliFail(QStringLiteral("setting #%1 failed: %2").arg(param).arg(reply));
  return kExitOk;
}

// The handler prints each value as it arrives and skips parameters outside first..first+count-1.
// The reads go in chunks of at most 128, so FIRST 0 COUNT 300 reads 128, 128 and 44. Success is
// judged by the arrived counts that the reads return.
int runValues(const QStringList& args, const QString&) {
  const int first = args[0].toInt(), count = args[1].toInt();
  SetParamReceivedHandler([first, count](int32_t p, int32_t v) {
    if (p < first || p >= first + count) return;
    printLine(QStringLiteral("%1=%2").arg(p).arg(v));
  });
  constexpr int kChunk = 128;
  // What a read reports as arrived, not what was printed: a frame that failed its sum
  // printed values too.
  int arrived = 0;
  for (int at = first; at < first + count; at += kChunk) arrived += ReadParamBlock(at, std::min(kChunk, first + count - at));
  // The handler is cleared so that later reads in the same run print nothing.
  SetParamReceivedHandler({});
  if (arrived < count) return cliFail(QStringLiteral("%1 of %2 values arrived").arg(arrived).arg(count));
  return kExitOk;
}

// Only the first 512 bytes of the block are saved.
int runFlashBlock(const QStringList& args, const QString& file) {
  const int block = args[0].toInt();
  if (!ReadFlashBlock(block)) return cliFail(QStringLiteral("reading block %1 failed").arg(block));
  return writeBlock(file, 512);
}

// The EEPROM image is written as 4096 bytes from the receive buffer.
int runEeprom(const QStringList&, const QString& file) {
  if (!ReadEepromImage()) return cliFail(QStringLiteral("reading the EEPROM image failed"));
  return writeBlock(file, 4096);
}

}  // namespace

// The table is built once, on the first call, and lives for the whole program. Each entry holds a
// name, an argument synopsis, help text, minimum and maximum argument counts, a file mode, a flag,
// the runner, and optionally a checker and, for diff only, a third function. The help texts state
// each command's ranges and exit rules, so they must stay in step with the checkers.
const QList<CliCommand>& cliCommands() {
  static const QList<CliCommand> commands = {
      {"ports", "", "list the serial devices and MIDI ports; * marks the preselected ports", 0, 0, CliCommand::NoFile, false,
       runPorts},
      {"cmd", "TEXT", "send a command line, print the reply", 1, 1, CliCommand::NoFile, true, runCmd},
      {"get", "N", "print the value of parameter N", 1, 1, CliCommand::NoFile, true, runGet, checkGet},
      {"set", "N V", "set parameter N to V", 2, 2, CliCommand::NoFile, true, runSet, checkSet},
      {"values", "FIRST COUNT", "read COUNT values from FIRST, print number=value lines as they arrive", 2, 2, CliCommand::NoFile,
       true, runValues, checkValues},
      {"flash-block", "N -o FILE", "save the first 512 bytes of data-flash block N (0 to 1023)", 1, 1, CliCommand::Output, true,
       runFlashBlock, checkFlashBlock},
      {"eeprom", "-o FILE", "save the EEPROM image (4096 bytes)", 0, 0, CliCommand::Output, true, runEeprom},
      {"get-all", "[-o FILE]", "read every value of the parameter table, write number,name,value as CSV", 0, 0,
       CliCommand::OptionalOutput, true, runGetAll},
      {"get-group", "N", "read the group that holds parameter N, print number=value lines", 1, 1, CliCommand::NoFile, true,
       runGetGroup, checkGroupParam},
      {"set-group", "N -i FILE", "send the values that FILE (CSV as get-all writes it) holds for the group of N", 1, 1,
       CliCommand::Input, true, runSetGroup, checkGroupParam},
      {"diff", "FILE | A B",
       "read every value as get-all does and print each one that differs from FILE (CSV as get-all writes it) as \"#N: module V, "
       "file W\"; with two files, no module: print each parameter whose value differs between A and B as \"#N: A V, B W\" "
       "(\"-\" for a parameter one file leaves out); exit 0 when none differs, 1 when some do, 2 when a file is bad or not "
       "every value could be read",
       1, 2, CliCommand::NoFile, true, runDiff, checkDiff, diffNeedsLink},
      {"board-info", "[--json]", "read the board information: owner, serial, versions, finalized and shadow flash", 0, 0,
       CliCommand::NoFile, true, runBoardInfo},
      {"store-group", "N", "store the module's values of the group of N as its start-up values", 1, 1, CliCommand::NoFile, true,
       runStoreGroup, checkGroupParam},
      {"upload", "FILE --block N [--length L] [--verify]",
       "upload FILE to the flash from block N in 4096-byte blocks, print its checksum", 1, 1, CliCommand::NoFile, true,
       runUpload},
      {"update", "KIND FILE [KIND FILE ...] [--updates DIR] [--no-shadow] [--verify] [--activate]",
       "upload update files by kind (firmware, eeprom, fpga, scan, wavesets, taperings, fir, presets) in order, stopping at the "
       "first failure; --activate activates when all worked",
       1, 99, CliCommand::NoFile, true, runUpdate, checkUpdate},
      {"activate", "", "activate what this run uploaded (nothing survives a run: use 'update ... --activate')", 0, 0,
       CliCommand::NoFile, true, runActivate},
      {"reinit", "", "reload the module's board defaults (RPE=0, RLD=1) and read the board information", 0, 0, CliCommand::NoFile,
       true, runReInit},
      {"reboot", "", "restart the module (RST=1), wait for it, read the board information", 0, 0, CliCommand::NoFile, true,
       runReboot},
      {"finalize", "[--name NAME] [--init-presets] [--yes]",
       "send the owner name (default: the current one), mark the board finalized; --init-presets also initialises the presets", 0,
       0, CliCommand::NoFile, true, runFinalize},
      {"sd-update", "LINE",
       "update from the module's SD card: 1 all, 2 firmware/EEPROM, 3 FPGA/scan/tapering/wavesets, 4 scan driver, 5 EEPROM, 6 "
       "presets (asks; --yes confirms)",
       1, 1, CliCommand::NoFile, true, runSdUpdate, checkSdUpdate},
      {"send-zudiriza", "FILE", "send a ZudiRiza file for the module to run until its next restart (serial link only)", 1, 1,
       CliCommand::NoFile, true, runSendZudiRiza},
      {"dsp-update", "[--updater PATH]", "put the DSP into USB DFU mode, run the DSP updater and wait for it, reconnect, re-init",
       0, 0, CliCommand::NoFile, true, runDspUpdate},
      {"dsp-cancel", "", "reset the DSP to MIDI USB mode (UPD9=0; serial link only)", 0, 0, CliCommand::NoFile, true,
       runDspCancel},
      {"run-script", "FILE [--updates DIR] [--yes]",
       "run a configuration script; its update words take their files from the updates folder", 1, 1, CliCommand::NoFile, true,
       runRunScript},
      {"backup-presets", "LAST -o FILE", "save presets 0 to LAST (1..99) as a preset block file", 1, 1, CliCommand::Output, true,
       runBackupPresets, checkBackupPresets},
      {"restore-presets", "FILE [--yes]", "upload a preset backup to the preset blocks from 800 on (asks; --yes confirms)", 1, 1,
       CliCommand::NoFile, true, runRestorePresets},
      {"backup-voices", "-o FILE", "save all 48 voices as a voice script", 0, 0, CliCommand::Output, true, runBackupVoices},
      {"restore-voices", "FILE", "run a voice script made by backup-voices", 1, 1, CliCommand::NoFile, true, runRestoreVoices},
  };
  return commands;
}

// Searches the table in order and returns a pointer into the static table, which stays valid for
// the program's lifetime. An unknown name gives nullptr.
const CliCommand* findCliCommand(const QString& name) {
  for (const auto& c : cliCommands())
    if (c.name == name) return &c;
  return nullptr;
}
