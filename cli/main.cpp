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

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

using namespace zarvox;

namespace {

// One option: its names, the value it takes, the commands it goes with (none: every
// command) and, for a number, its range.
struct OptionRule {
  // The first name is the key that optionProblem passes to isSet; a one-letter name is printed
  // with one dash.
  QStringList names;
  QString valueName;  // empty: a switch
  QString help;
  QStringList commands;
  int low = 0;
  // With the defaults low 0 and high -1, isNumber is false; --block has 0 and 1023, so its value
  // is range-checked.
  int high = -1;  // below low: not a number
  bool isNumber() const { return high >= low; }
};

// A function-local static built on the first call, so the parser, the help text and the checks all
// read the same list.
const QList<OptionRule>& optionRules() {
  static const QList<OptionRule> rules = {
      {{"serial"}, "SERIAL|PATH", "a serial number from 'ports', or a device path such as /dev/ttyUSB0", {}},
      {{"midi"}, "NAME", "the MIDI input and output ports whose names contain NAME", {}},
      {{"log"}, "", "print the program's log lines to stderr", {}},
      {{"q", "quiet"}, "", "print neither progress nor information lines: results, questions and errors only", {}},
      {{"progress"}, "", "print progress lines also when stderr is not a terminal", {}},
      {{"o"}, "FILE", "the file to write; - writes to standard output", {}},
      {{"i"}, "FILE", "the file to read (set-group); - reads standard input", {}},
      {{"block"}, "N", "the first flash block (0 to 1023) the file goes to", {"upload"}, 0, 1023},
      {{"length"}, "L", "over MIDI: the bytes of each block the module stores (1 to 4096, default 4096)", {"upload"}, 1, 4096},
      {{"verify"}, "", "read every written block back; a differing block is sent once more", {"update", "upload"}},
      {{"updates"},
       "DIR",
       "the updates folder: a FILE without a folder is taken from it (default: the current folder, else the user folder's "
       "updates/)",
       {"update", "run-script", "restore-voices", "send-zudiriza"}},
      {{"no-shadow"}, "", "FPGA and scan driver straight to their place, not through the shadow flash", {"update"}},
      {{"activate"}, "", "activate what was uploaded when every upload worked", {"update"}},
      {{"name"}, "NAME", "the owner name to send (default: the current one)", {"finalize"}},
      {{"init-presets"}, "", "also initialise the presets", {"finalize"}},
      {{"updater"}, "PATH", "the DSP updater program", {"dsp-update"}},
      {{"json"}, "", "print the board information as one JSON object", {"board-info"}},
      {{"yes"},
       "",
       "answer every question with Yes or OK (without it and without a terminal, questions are answered Cancel or No)",
       {}},
      {{"version"}, "", "print the program's version", {}},
      {{"h", "help"}, "", "this text; 'zarvox5-cli COMMAND --help' for one command", {}},
  };
  return rules;
}

// For example "q" gives "-q" and "serial" gives "--serial".
QString optionName(const QString& name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; }

QString toolHelp() {
  QString text = QStringLiteral(
      "Usage: zarvox5-cli [--serial SERIAL|PATH | --midi NAME] [options] COMMAND [ARGS]\n\n"
      "Talks to a Zarvox.5 module. Without --serial or --midi it uses the preselected Zarvox MIDI ports.\n\n"
      "Commands:\n");
  // Each command from cliCommands is printed as its name and arguments, with the summary on an
  // indented line below.
  for (const auto& c : cliCommands()) text += QStringLiteral("  %1 %2\n      %3\n").arg(c.name, c.arguments, c.summary);
  text += QStringLiteral("\nOptions:\n");
  for (const OptionRule& rule : optionRules()) {
    QStringList names;
    for (const QString& n : rule.names) names << optionName(n);
    QString head = names.join(QStringLiteral(", "));
    if (!rule.valueName.isEmpty()) head += u' ' + rule.valueName;
    QString help = rule.help;
    // An option that belongs to some commands gets them in front of its help, for example
    // "(upload) the first flash block...".
    if (!rule.commands.isEmpty()) help = QStringLiteral("(%1) ").arg(rule.commands.join(QStringLiteral(", "))) + help;
    text += QStringLiteral("  %1\n      %2\n").arg(head, help);
  }
  text += QStringLiteral(
              "\nFiles: a FILE on the command line is taken from the current folder; the user folder is %1.\n"
              "\nExit codes: 0 success, 1 failure (reason on stderr), 2 wrong arguments; diff: 0 no difference,\n"
              "1 values differ, 2 a bad file, no module or an incomplete read.\n")
              .arg(QDir::toNativeSeparators(folders().UserFolder));
  return text;
}

// One line naming the problem and one pointing to the help: a usage error never prints
// the whole help, which would bury the line that matters.
int usage(const QString& problem, const QString& command = {}) {
  // The text is converted with toLocal8Bit so that it prints in the terminal's encoding.
  std::fprintf(stderr, "zarvox5-cli: %s\n", problem.toLocal8Bit().constData());
  const QString help =
      command.isEmpty() ? QStringLiteral("zarvox5-cli --help") : QStringLiteral("zarvox5-cli %1 --help").arg(command);
  std::fprintf(stderr, "Try '%s' for more information.\n", help.toLocal8Bit().constData());
  // This is the code the help text lists as "wrong arguments".
  return kExitUsage;
}

// The first of the options' rules the command line breaks, or an empty text.
QString optionProblem(const QCommandLineParser& parser, const CliCommand& command) {
  // The rules are checked in list order, so only the first broken rule in that order is reported.
  for (const OptionRule& rule : optionRules()) {
    const QString& name = rule.names.first();
    // An option left unset passes without checks, so a default value never breaks a rule.
    if (!parser.isSet(name)) continue;
    if (!rule.commands.isEmpty() && !rule.commands.contains(command.name))
      return QStringLiteral("%1 belongs to %2").arg(optionName(name), rule.commands.join(QStringLiteral(", ")));
    if (rule.isNumber()) {
      bool ok = false;
      // For example, "--block 1024" parses, but 1024 is above 1023 and is rejected; "--block x"
      // fails toInt and is rejected too.
      const int value = parser.value(name).toInt(&ok);
      if (!ok || value < rule.low || value > rule.high)
        return QStringLiteral("%1 takes a number from %2 to %3, not \"%4\"")
            .arg(optionName(name))
            .arg(rule.low)
            .arg(rule.high)
            .arg(parser.value(name));
    }
  }
  // OptionalOutput accepts -o but does not require it; Output requires it.
  const bool takesOutput = command.file == CliCommand::Output || command.file == CliCommand::OptionalOutput;
  if (command.file == CliCommand::Output && !parser.isSet(QStringLiteral("o")))
    return command.name + QStringLiteral(" needs -o FILE");
  if (!takesOutput && parser.isSet(QStringLiteral("o")))
    return command.name + QStringLiteral(" writes no file: -o does not go with it");
  if (command.file == CliCommand::Input && !parser.isSet(QStringLiteral("i")))
    return command.name + QStringLiteral(" needs -i FILE");
  if (command.file != CliCommand::Input && parser.isSet(QStringLiteral("i")))
    return command.name + QStringLiteral(" reads no file: -i does not go with it");
  if (parser.isSet(QStringLiteral("serial")) && parser.isSet(QStringLiteral("midi")))
    return QStringLiteral("use --serial or --midi, not both");
  // The command is recognised by comparing its run function with runUpload.
  if (command.run == runUpload && !parser.isSet(QStringLiteral("block")))
    return QStringLiteral("upload needs --block N, N from 0 to 1023");
  // Only an explicit --serial is caught here: without --serial or --midi the link is still MIDI.
  if (parser.isSet(QStringLiteral("length")) && parser.isSet(QStringLiteral("serial")))
    return QStringLiteral("--length is for uploads over MIDI; the serial link stores whole blocks");
  if (parser.isSet(QStringLiteral("q")) && parser.isSet(QStringLiteral("progress")))
    return QStringLiteral("use -q or --progress, not both");
  return {};
}

// What the connect logged as its reason: the first error line, without its marks. A
// --serial run passes over MIDI's lines, which say nothing about the cable.
class ConnectReason : public LogView {
public:
  // The object attaches itself to the log when it is built and detaches when it is destroyed, so
  // it only sees the lines logged while it exists.
  explicit ConnectReason(bool serialOnly) : serialOnly_(serialOnly) { AttachLogView(this); }
  ~ConnectReason() override { DetachLogView(this); }
  void appendLogLine(const QString& line) override {
    static const QString kError = QStringLiteral("### ERROR: ");
    if (!line.startsWith(kError)) return;
    const QString text = line.mid(kError.size());
    // With --serial, a line that mentions MIDI is skipped, so that a MIDI failure is not reported
    // as the reason.
    if (serialOnly_ && text.contains(QLatin1String("MIDI"))) return;
    // "Sync failed" is followed by the line that says what it means.
    if (text == u"Sync failed") return;
    // Only the first error line that passes the filters is kept; later lines are often follow-ups.
    if (reason_.isEmpty()) reason_ = text;
  }
  void clearLogLines() override {}
  // When nothing was logged, the reason falls back to a general text.
  QString reason() const { return reason_.isEmpty() ? QStringLiteral("no module answers") : reason_; }

private:
  bool serialOnly_;
  QString reason_;
};

}  // namespace

int main(int argc, char** argv) {
  // The application object is created before the parser reads app.arguments().
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("zarvox5-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(ZARVOX_VERSION));

  QCommandLineParser parser;
  for (const OptionRule& rule : optionRules()) parser.addOption(QCommandLineOption(rule.names, rule.help, rule.valueName));
  // A parse error, such as an unknown option, prints only the parser's text and the hint line.
  if (!parser.parse(app.arguments())) return usage(parser.errorText());
  // --version is checked before the command, so it works without one.
  if (parser.isSet(QStringLiteral("version"))) {
    std::printf("zarvox5-cli %s\n", ZARVOX_VERSION);
    return kExitOk;
  }

  QStringList args = parser.positionalArguments();
  if (args.isEmpty()) {
    // --help without a command prints the whole help; with a command, the check further down
    // prints that command's usage only.
    if (parser.isSet(QStringLiteral("help"))) {
      std::printf("%s", toolHelp().toLocal8Bit().constData());
      return kExitOk;
    }
    return usage(QStringLiteral("no command given"));
  }
  // takeFirst removes the command name, so args holds only the command's own arguments, which the
  // count and the command's check below test.
  const QString name = args.takeFirst();
  const CliCommand* command = findCliCommand(name);
  if (!command) return usage(QStringLiteral("unknown command \"%1\"").arg(name));
  if (parser.isSet(QStringLiteral("help"))) {
    std::printf("Usage: zarvox5-cli [link options] %s %s\n  %s\n", command->name.toLocal8Bit().constData(),
                command->arguments.toLocal8Bit().constData(), command->summary.toLocal8Bit().constData());
    return kExitOk;
  }
  // For example, a command with minArgs 1 and maxArgs 1 given no argument is rejected with its
  // argument text.
  if (args.size() < command->minArgs || args.size() > command->maxArgs)
    return usage(QStringLiteral("%1 takes: %2").arg(command->name, command->arguments), command->name);
  // The option rules are checked first, then the command's own check on its arguments; both happen
  // before any link is opened.
  if (const QString problem = optionProblem(parser, *command); !problem.isEmpty()) return usage(problem, command->name);
  if (command->check)
    if (const QString problem = command->check(args); !problem.isEmpty()) return usage(problem, command->name);

  // Filled only for upload; --length keeps the 4096 default when it is not given, and --block was
  // made required by optionProblem.
  if (command->run == runUpload) {
    UploadOptions& upload = uploadOptions();
    upload.block = parser.value(QStringLiteral("block")).toInt();
    if (parser.isSet(QStringLiteral("length"))) upload.length = parser.value(QStringLiteral("length")).toInt();
    upload.verify = parser.isSet(QStringLiteral("verify"));
  }
  CliOptions& options = cliOptions();
  options.yes = parser.isSet(QStringLiteral("yes"));
  options.nameSet = parser.isSet(QStringLiteral("name"));
  options.name = parser.value(QStringLiteral("name"));
  options.initPresets = parser.isSet(QStringLiteral("init-presets"));
  options.noShadow = parser.isSet(QStringLiteral("no-shadow"));
  options.verify = parser.isSet(QStringLiteral("verify"));
  options.activate = parser.isSet(QStringLiteral("activate"));
  options.updater = parser.value(QStringLiteral("updater"));
  options.json = parser.isSet(QStringLiteral("json"));
  options.quiet = parser.isSet(QStringLiteral("q"));
  // -q always turns progress off; otherwise progress prints with --progress or when stderr is a
  // terminal.
  options.progress = !options.quiet && (parser.isSet(QStringLiteral("progress")) || ::isatty(STDERR_FILENO) == 1);
  // The path from -i for commands that read a file, from -o otherwise; it is empty when the option
  // is not given.
  const QString file = parser.value(command->file == CliCommand::Input ? QStringLiteral("i") : QStringLiteral("o"));
  // "-" means standard output only for commands that write; for -i, the command itself deals with
  // "-".
  options.dataOnStdout = file == u"-" && command->file != CliCommand::Input;
  if (parser.isSet(QStringLiteral("updates"))) {
    const QString dir = parser.value(QStringLiteral("updates"));
    // A missing folder fails before any link is opened, and the message shows the absolute path.
    if (!QFileInfo(dir).isDir()) return cliFail(QStringLiteral("--updates: no folder %1").arg(QFileInfo(dir).absoluteFilePath()));
    // Stored with a trailing '/' so that a file name can be appended to it directly.
    folders().UpdatesFolder = QDir(dir).absolutePath() + u'/';
    options.updatesGiven = true;
  }

  StderrLog stderrLog;
  // stderrLog lives until main returns, so with --log it receives every later line, including
  // those from the connect.
  if (parser.isSet(QStringLiteral("log"))) AttachLogView(&stderrLog);

  // Commands that need no link run here, without the interrupt handler and without connecting;
  // needsLinkFor, when set, decides from the arguments.
  if (!(command->needsLinkFor ? command->needsLinkFor(args) : command->needsLink)) return command->run(args, file);

  // The Ctrl+C handler is installed only for commands that use the link.
  installStopOnInterrupt();
  const bool serialOnly = parser.isSet(QStringLiteral("serial"));
  CliChooser chooser(parser.value(QStringLiteral("serial")), parser.value(QStringLiteral("midi")));
  chooser.addSerialPathToPortList();
  {
    // The inner scope ends the ConnectReason right after the connect, so that errors logged by the
    // command itself are not collected.
    ConnectReason reason(serialOnly);
    if (!ConnectDevice(chooser)) {
      cliFail(reason.reason());
      // diff keeps 1 for "values differ".
      return command->run == runDiff ? kExitDiffTrouble : kExitFailure;
    }
  }
  // The link is marked connected only after ConnectDevice succeeds; Close in the headless actions
  // clears it again.
  linkState().Connected = true;
  // When Ctrl+C stopped the operation, exitCodeAfterInterrupt replaces the command's code with its
  // own and prints a summary line.
  const int rc = exitCodeAfterInterrupt(command->run(args, file));
  // Both links are closed after a command that ran, whichever link it used.
  CloseMidiPorts();
  CloseFtdiDevice();
  return rc;
}
