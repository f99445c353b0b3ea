// zarvox5-cli: the module's operations from a shell, over the serial cable or MIDI.
#include "cli/cli_chooser.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/diff_command.h"
#include "cli/stderr_log.h"
#include "cli/stop_signal.h"
#include "cli/upload_command.h"
#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "link/midi_port_management.h"
#include "link/serial/serial_line.h"
#include "shell/folders.h"

#include <QDir>
#include <QFileInfo>
#include <map>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

using namespace zarvox;

namespace {

QString toolHelp() {
  QString text = QStringLiteral(
      "Usage: zarvox5-cli [--serial SERIAL|PATH | --midi NAME] [--log] COMMAND [ARGS]\n\n"
      "Talks to a Zarvox.5 module. Without --serial or --midi it uses the preselected Zarvox MIDI ports.\n\n"
      "Commands:\n");
  for (const auto& c : cliCommands())
    text += QStringLiteral("  %1 %2\n      %3\n").arg(c.name, c.arguments, c.summary);
  text += QStringLiteral(
      "\nOptions:\n"
      "  --serial SERIAL|PATH  a serial number from 'ports', or a device path such as /dev/ttyUSB0\n"
      "  --midi NAME           the MIDI input and output ports whose names contain NAME\n"
      "  --log                 print the program's log lines to stderr\n"
      "  -o FILE               the file to write (flash-block, eeprom, get-all, backup-presets, backup-voices)\n"
      "  -i FILE               the file to read (set-group)\n"
      "  --block N             upload: the first flash block (0 to 1023) the file goes to\n"
      "  --length L            upload over MIDI: the bytes of each block the module stores (1 to 4096, default 4096)\n"
      "  --verify              upload, update: read every written block back; a differing block is sent once more\n"
      "  --updates DIR         the updates folder: a FILE without a folder is taken from it\n"
      "                        (default: the program's updates/ folder)\n"
      "  --yes                 answer every question with Yes or OK (without it and without a\n"
      "                        terminal, questions are answered Cancel or No)\n"
      "  --no-shadow, --verify, --activate   (update)  --name, --init-presets   (finalize)\n"
      "  --updater PATH        (dsp-update) the DSP updater program\n"
      "  -h, --help            this text; 'zarvox5-cli COMMAND --help' for one command\n"
      "\nExit codes: 0 success, 1 failure (reason on stderr), 2 wrong arguments; diff: 0 no difference,\n"
      "1 values differ, 2 a bad file, no module or an incomplete read.\n");
  return text;
}

int usage(const QString& problem) {
  if (!problem.isEmpty()) std::fprintf(stderr, "zarvox5-cli: %s\n\n", problem.toLocal8Bit().constData());
  std::fprintf(stderr, "%s", toolHelp().toLocal8Bit().constData());
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("zarvox5-cli"));

  QCommandLineParser parser;
  const QCommandLineOption serialOpt(QStringLiteral("serial"), QString(), QStringLiteral("SERIAL|PATH"));
  const QCommandLineOption midiOpt(QStringLiteral("midi"), QString(), QStringLiteral("NAME"));
  const QCommandLineOption logOpt(QStringLiteral("log"));
  const QCommandLineOption outOpt(QStringLiteral("o"), QString(), QStringLiteral("FILE"));
  const QCommandLineOption inOpt(QStringLiteral("i"), QString(), QStringLiteral("FILE"));
  const QCommandLineOption helpOpt(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption blockOpt(QStringLiteral("block"), QString(), QStringLiteral("N"));
  const QCommandLineOption lengthOpt(QStringLiteral("length"), QString(), QStringLiteral("L"));
  const QCommandLineOption updatesOpt(QStringLiteral("updates"), QString(), QStringLiteral("DIR"));
  const QCommandLineOption yesOpt(QStringLiteral("yes"));
  const QCommandLineOption nameOpt(QStringLiteral("name"), QString(), QStringLiteral("NAME"));
  const QCommandLineOption initPresetsOpt(QStringLiteral("init-presets"));
  const QCommandLineOption noShadowOpt(QStringLiteral("no-shadow"));
  const QCommandLineOption verifyOpt(QStringLiteral("verify"));
  const QCommandLineOption activateOpt(QStringLiteral("activate"));
  const QCommandLineOption updaterOpt(QStringLiteral("updater"), QString(), QStringLiteral("PATH"));
  parser.addOptions({serialOpt, midiOpt, logOpt, outOpt, inOpt, helpOpt, updatesOpt, yesOpt, nameOpt, initPresetsOpt,
                     noShadowOpt, verifyOpt, activateOpt, updaterOpt, blockOpt, lengthOpt});
  if (!parser.parse(app.arguments())) return usage(parser.errorText());

  QStringList args = parser.positionalArguments();
  if (args.isEmpty()) {
    if (parser.isSet(helpOpt)) {
      std::printf("%s", toolHelp().toLocal8Bit().constData());
      return kExitOk;
    }
    return usage(QStringLiteral("no command given"));
  }
  const CliCommand* command = findCliCommand(args.takeFirst());
  if (!command) return usage(QStringLiteral("unknown command"));
  if (parser.isSet(helpOpt)) {
    std::printf("Usage: zarvox5-cli [link options] %s %s\n  %s\n", command->name.toLocal8Bit().constData(),
                command->arguments.toLocal8Bit().constData(), command->summary.toLocal8Bit().constData());
    return kExitOk;
  }
  if (args.size() < command->minArgs || args.size() > command->maxArgs)
    return usage(QStringLiteral("%1 takes: %2").arg(command->name, command->arguments));
  const bool takesOutput = command->file == CliCommand::Output || command->file == CliCommand::OptionalOutput;
  if ((command->file == CliCommand::Output && !parser.isSet(outOpt)) || (!takesOutput && parser.isSet(outOpt)))
    return usage(takesOutput ? QStringLiteral("%1 needs -o FILE").arg(command->name)
                             : QStringLiteral("%1 writes no file").arg(command->name));
  if ((command->file == CliCommand::Input) != parser.isSet(inOpt))
    return usage(command->file == CliCommand::Input ? QStringLiteral("%1 needs -i FILE").arg(command->name)
                                                    : QStringLiteral("%1 reads no file").arg(command->name));
  const QString file = parser.value(command->file == CliCommand::Input ? inOpt : outOpt);
  if (parser.isSet(serialOpt) && parser.isSet(midiOpt)) return usage(QStringLiteral("use --serial or --midi, not both"));
  const bool uploadOptionGiven = parser.isSet(blockOpt) || parser.isSet(lengthOpt);
  if (command->run == runUpload) {
    UploadOptions& upload = uploadOptions();
    bool ok = false;
    upload.block = parser.value(blockOpt).toInt(&ok);
    if (!ok || upload.block < 0 || upload.block > 1023) return usage(QStringLiteral("upload needs --block N, N from 0 to 1023"));
    if (parser.isSet(lengthOpt)) {
      if (parser.isSet(serialOpt)) return usage(QStringLiteral("--length is for uploads over MIDI; the serial link stores whole blocks"));
      upload.length = parser.value(lengthOpt).toInt(&ok);
      if (!ok || upload.length < 1 || upload.length > 4096) return usage(QStringLiteral("--length takes 1 to 4096"));
    }
    upload.verify = parser.isSet(verifyOpt);
  } else if (uploadOptionGiven) {
    return usage(QStringLiteral("--block and --length go with upload only"));
  }
  // The options that belong to one command only.
  const std::map<QString, std::pair<const QCommandLineOption*, QStringList>> ownOptions = {
      {QStringLiteral("--name"), {&nameOpt, {QStringLiteral("finalize")}}},
      {QStringLiteral("--init-presets"), {&initPresetsOpt, {QStringLiteral("finalize")}}},
      {QStringLiteral("--no-shadow"), {&noShadowOpt, {QStringLiteral("update")}}},
      {QStringLiteral("--verify"), {&verifyOpt, {QStringLiteral("update"), QStringLiteral("upload")}}},
      {QStringLiteral("--activate"), {&activateOpt, {QStringLiteral("update")}}},
      {QStringLiteral("--updater"), {&updaterOpt, {QStringLiteral("dsp-update")}}},
  };
  for (const auto& [flag, owner] : ownOptions)
    if (parser.isSet(*owner.first) && !owner.second.contains(command->name))
      return usage(QStringLiteral("%1 belongs to %2").arg(flag, owner.second.join(QStringLiteral(", "))));
  CliOptions& options = cliOptions();
  options.yes = parser.isSet(yesOpt);
  options.nameSet = parser.isSet(nameOpt);
  options.name = parser.value(nameOpt);
  options.initPresets = parser.isSet(initPresetsOpt);
  options.noShadow = parser.isSet(noShadowOpt);
  options.verify = parser.isSet(verifyOpt);
  options.activate = parser.isSet(activateOpt);
  options.updater = parser.value(updaterOpt);
  if (parser.isSet(updatesOpt)) {
    const QString dir = parser.value(updatesOpt);
    if (!QFileInfo(dir).isDir()) return cliFail(QStringLiteral("--updates: no folder ") + dir);
    folders().UpdatesFolder = QDir(dir).absolutePath() + u'/';
  }

  StderrLog stderrLog;
  if (parser.isSet(logOpt)) AttachLogView(&stderrLog);

  if (!command->needsLink) return command->run(args, {});

  installStopOnInterrupt();
  CliChooser chooser(parser.value(serialOpt), parser.value(midiOpt));
  chooser.addSerialPathToPortList();
  if (!ConnectDevice(chooser)) {
    cliFail(QStringLiteral("no module answers (see --log)"));
    // diff keeps 1 for "values differ".
    return command->run == runDiff ? kExitDiffTrouble : kExitFailure;
  }
  linkState().Connected = true;
  const int rc = exitCodeAfterInterrupt(command->run(args, file));
  CloseMidiPorts();
  CloseFtdiDevice();
  return rc;
}
