/*
 * Turns the command line into SimOptions through one table. Each OptionRow holds an option's name,
 * its value name (none for a switch), its help text, a Reader that checks and stores the values,
 * and sometimes another option it needs. parseOptions registers every row with QCommandLineParser
 * and first rewrites a bare --midi into --midi=NAME. It then handles --help, stray arguments, a
 * missing link and ZARVOX_MIDI_API, and finally runs the readers of the given options in table
 * order, stopping at the first refusal. The reader builders reach a field through its member
 * pointer, and partOf picks the part of SimOptions that owns it.
 */
#include "options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <functional>
#include <optional>
#include <vector>

namespace zarvox::sim {

namespace {

// A leading sign is refused even where the conversion would accept it, so "+5" and "-1" both fail.
// So does any value above max; the lower bound is left to the caller.
std::optional<std::uint64_t> parseUnsigned(const QString& text, int base, std::uint64_t max) {
  bool ok = false;
  // The base comes from the caller: 10 for counts, 16 for the hex identity fields.
  const qulonglong value = text.toULongLong(&ok, base);
  if (!ok || text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) || value > max) return std::nullopt;
  return value;
}

// Hex digits as written, e.g. "15032024": the date must be a real DDMMYYYY.
std::optional<std::uint32_t> parseFpgaDate(const QString& text) {
  // Exactly eight decimal digits, with the day 01..31 and the month 01..12 and the year unchecked.
  // The digits are then read as hex, so 15032024 becomes 0x15032024.
  static const QRegularExpression form(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{4})$"));
  const auto match = form.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const int day = match.captured(1).toInt();
  const int month = match.captured(2).toInt();
  if (day < 1 || day > 31 || month < 1 || month > 12) return std::nullopt;
  return static_cast<std::uint32_t>(text.toULong(nullptr, 16));
}

std::optional<MidiApi> parseMidiApi(const QString& text) {
  // Case and surrounding spaces are ignored, so " JACK " gives Jack. Anything else gives nothing,
  // which for the environment variable leaves the api as it was.
  const QString name = text.trimmed().toLower();
  if (name == u"alsa") return MidiApi::Alsa;
  if (name == u"jack") return MidiApi::Jack;
  return std::nullopt;
}

// The port name after --midi is optional, which the parser cannot express: a bare
// --midi gets the default name, and a following word that is no option becomes it.
QStringList withMidiValue(const QStringList& arguments, const QString& defaultName) {
  QStringList out;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // Index 0 is the program's name and is never taken for an option. "-midi" is matched too,
    // since single-dash words are parsed as long options.
    if (i == 0 || (argument != u"--midi" && argument != u"-midi")) {
      out << argument;
      continue;
    }
    // A following word that starts with '-' is the next option. So "--midi Foo --verbose" becomes
    // "--midi=Foo --verbose", and "--midi --verbose" becomes "--midi=<default> --verbose".
    const bool nameFollows = i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1Char('-'));
    out << QStringLiteral("--midi=") + (nameFollows ? arguments[++i] : defaultName);
  }
  return out;
}

// Takes an option's values (one each time it was given; a single-valued option uses the
// last) into the options. Gives the refusal, e.g. "--ack-timeout takes milliseconds
// (1 or more)", or an empty text when the values were taken.
using Reader = std::function<QString(const QString& name, const QStringList& values, SimOptions& options)>;

struct OptionRow {
  const char* name;
  const char* valueName;  // nullptr: a switch that takes no value
  const char* help;
  Reader read;
  const char* needs = nullptr;  // an option without which this one is refused
};

// The part of SimOptions that holds fields of type Part, so rows can name any field
// by its member pointer.
template <typename Part>
Part& partOf(SimOptions& options) {
  // Chosen at compile time from the field's class: SimOptions itself, its midi or identity part,
  // or, for any other class, its faults part.
  if constexpr (std::is_same_v<Part, SimOptions>)
    return options;
  else if constexpr (std::is_same_v<Part, MidiOptions>)
    return options.midi;
  else if constexpr (std::is_same_v<Part, BoardIdentity>)
    return options.identity;
  else
    return options.faults;
}

// The refusal follows the option's name, e.g. "--knob-every takes milliseconds (1 or more)".
QString refused(const QString& name, const char* refusal) { return QStringLiteral("--%1 %2").arg(name, QLatin1String(refusal)); }

// A whole number low..high, written in `base` without a sign.
template <typename Part, typename T>
Reader number(T Part::*field, std::uint64_t low, std::uint64_t high, const char* refusal, int base = 10) {
  // The lambda captures the member pointer and the bounds by value, since it lives on in the
  // static table after number() returns.
  return [=](const QString& name, const QStringList& values, SimOptions& options) {
    // high is passed as the parse limit and low is checked afterwards. So --knob-every 0 is
    // refused for being below 1; with base 16, --scan-type 52 stores 0x52 and 54 is refused.
    const auto value = parseUnsigned(values.last(), base, high);
    if (!value || *value < low) return refused(name, refusal);
    partOf<Part>(options).*field = static_cast<T>(*value);
    return QString();
  };
}

template <typename Part>
Reader rate(double Part::*field) {
  return [=](const QString& name, const QStringList& values, SimOptions& options) {
    bool ok = false;
    const double value = values.last().toDouble(&ok);
    // The range test is written negated so that NaN, for which every comparison is false, is
    // refused too.
    if (!ok || !(value >= 0.0 && value <= 1.0)) return refused(name, "takes a probability 0..1");
    partOf<Part>(options).*field = value;
    return QString();
  };
}

template <typename Part>
Reader text(QString Part::*field) {
  return [=](const QString&, const QStringList& values, SimOptions& options) {
    // Any text is taken, an empty one too, and the last value given wins.
    partOf<Part>(options).*field = values.last();
    return QString();
  };
}

template <typename Part>
Reader version(QString Part::*field, const char* example) {
  return [=](const QString& name, const QStringList& values, SimOptions& options) {
    // Digits, a dot, digits: "5.52" is taken, while "5" and "v5.52" are not.
    static const QRegularExpression versionForm(QStringLiteral("^[0-9]+\\.[0-9]+$"));
    if (!versionForm.match(values.last()).hasMatch())
      return QStringLiteral("--%1 takes a version such as %2").arg(name, QLatin1String(example));
    partOf<Part>(options).*field = values.last();
    return QString();
  };
}

template <typename Part>
Reader setsTo(bool Part::*field, bool value) {
  // Switches get an empty value list and ignore it; the field is set to the row's fixed value.
  return [=](const QString&, const QStringList&, SimOptions& options) {
    partOf<Part>(options).*field = value;
    return QString();
  };
}

QString readMidi(const QString&, const QStringList& values, SimOptions& options) {
  const QString& name = values.last();
  // An empty name only arrives as an explicit "--midi=", because a bare --midi has already been
  // given the default name.
  if (name.isEmpty()) return QStringLiteral("--midi needs a port name when one is given");
  // JACK joins client and port names with ':'.
  if (name.contains(QLatin1Char(':')) || name.size() > 64)
    return QStringLiteral("--midi takes a name of at most 64 characters without ':'");
  options.midi.enabled = true;
  options.midi.portName = name;
  return {};
}

QString readApi(const QString&, const QStringList& values, SimOptions& options) {
  const auto choice = parseMidiApi(values.last());
  if (!choice) return QStringLiteral("--api takes alsa or jack");
  options.midi.api = *choice;
  return {};
}

QString readActivationFault(const QString&, const QStringList& values, SimOptions& options) {
  const QString& kind = values.last();
  // Each kind maps to one FaultOptions::Activation value, and the match is exact and
  // case-sensitive.
  if (kind == u"reboot")
    options.faults.activation = FaultOptions::Activation::Reboot;
  else if (kind == u"lost")
    options.faults.activation = FaultOptions::Activation::LoseLink;
  else if (kind == u"corrupt")
    options.faults.activation = FaultOptions::Activation::CorruptAnswer;
  else
    return QStringLiteral("--activation-fault takes reboot, lost or corrupt");
  return {};
}

QString readBaud(const QString&, const QStringList& values, SimOptions& options) {
  // The parse limit of 1000000 only bounds the number; of the values that pass, only 57600 and
  // 9600 are taken.
  const auto rate = parseUnsigned(values.last(), 10, 1000000);
  if (!rate || (*rate != 57600 && *rate != 9600)) return QStringLiteral("--baud must be 57600 or 9600");
  // Both accepted rates fit an int, so the narrowing is exact.
  options.baud = static_cast<int>(*rate);
  return {};
}

QString readOwner(const QString&, const QStringList& values, SimOptions& options) {
  // Any character below code 32, such as a tab or a newline, refuses the whole name.
  for (const QChar c : values.last())
    if (c.unicode() < 32) return QStringLiteral("--owner must not hold control characters");
  options.identity.owner = values.last();
  return {};
}

QString readFpgaDate(const QString&, const QStringList& values, SimOptions& options) {
  const auto date = parseFpgaDate(values.last());
  if (!date) return QStringLiteral("--fpga-date takes a date as DDMMYYYY, e.g. 15032024");
  options.identity.fpgaDate = *date;
  return {};
}

// A repeatable option naming commands or queries (8520, FIN, 3 ...), kept in `list`.
Reader commandNames(QStringList SimOptions::*list, const char* problem) {
  // Every value of a repeated option is checked in order. The first bad one refuses the whole
  // option, though the names before it are already appended. A name is one to eight letters or
  // digits, so "8520" passes and "RCS?" does not.
  return [list, problem](const QString&, const QStringList& values, SimOptions& options) {
    static const QRegularExpression nameForm(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    for (const QString& name : values) {
      if (!nameForm.match(name).hasMatch()) return QString::fromLatin1(problem);
      (options.*list) << name;
    }
    return QString();
  };
}

// Refusal texts, each read after "--name " by refused().
constexpr const char* kMilliseconds = "takes milliseconds";
constexpr const char* kSomeMilliseconds = "takes milliseconds (1 or more)";
constexpr const char* kCount = "takes a count";
constexpr const char* kByteCount = "takes a byte count (1 or more)";
// 0..1023 is the range of the 1024 write blocks of the module's flash.
constexpr const char* kFlashBlock = "takes a flash block 0..1023";
constexpr const char* kDecimal = "takes a decimal number";
// 600000 ms is ten minutes, the upper bound of the options that use kMaxMs.
constexpr std::uint64_t kMaxMs = 600000;
// One thousand million, the upper bound of every count option that uses kMaxCount.
constexpr std::uint64_t kMaxCount = 1000000000;

// One row per option, in the order --help lists them and their values are checked.
const std::vector<OptionRow>& optionTable() {
  // The rows are read in this order, not in command-line order, so when several options are
  // refused, the one listed first here is reported. A row's last entry, where given, names the
  // option it goes with.
  static const std::vector<OptionRow> rows{
      {"serial-link", "PATH",
       "Open a pseudo-terminal and make PATH a symlink to it (an old symlink is replaced, any other file is "
       "refused). The terminal is printed as the first line of stdout.",
       text(&SimOptions::serialLink)},
      {"midi", "NAME",
       "Open a virtual MIDI input and output port, both named NAME (optional; default \"Zarvox MIDI 1\"), and "
       "answer SysEx requests on them. Prints \"midi: NAME\" each time the ports appear and \"midi: off\" when a "
       "reboot removes them.",
       readMidi},
      {"api", "API",
       "MIDI service: alsa or jack. Default: ZARVOX_MIDI_API, else ALSA where /dev/snd/seq exists and JACK "
       "otherwise.",
       readApi},
      {"reboot-ms", "MS",
       "How long the module is away after RST=1 (default 3000): its MIDI ports are gone and the serial link is "
       "quiet.",
       number(&SimOptions::rebootMs, 0, kMaxMs, kMilliseconds)},
      {"baud", "RATE",
       "Give every byte its wire time at RATE (57600 or 9600, 10 bits a byte) in both directions. Default: full "
       "speed.",
       readBaud},
      {"state", "FILE",
       "Load parameters, data flash and EEPROM from FILE when it exists; write them back shortly after they "
       "change and on exit.",
       text(&SimOptions::statePath)},
      {"knob-every", "MS", "Turn a knob every MS milliseconds (unsolicited value frame).",
       number(&SimOptions::knobEveryMs, 1, 3600000, kSomeMilliseconds)},
      {"sweep", "PARAM",
       "SIGUSR1 sweeps the knob of parameter PARAM (1000..4095) end to end instead of turning one: "
       "--sweep-count values from 0 up to --sweep-top and back, each sent on its own as a turn is.",
       number(&SimOptions::sweepParam, 1000, 4095, "takes a parameter number 1000..4095")},
      {"sweep-count", "N", "How many values one sweep sends (default 1000).",
       number(&SimOptions::sweepCount, 1, 1000000, "takes a count (1 or more)"), "sweep"},
      {"sweep-top", "V", "The far end of the swept knob, 1..255 (default 127).",
       number(&SimOptions::sweepTop, 1, 255, "takes a value 1..255"), "sweep"},
      {"sweep-every", "MS", "One swept value every MS milliseconds (default 1; 0: all at once).",
       number(&SimOptions::sweepEveryMs, 0, 60000, kMilliseconds), "sweep"},
      {"ack-timeout", "MS", "Abort a block when an ACK does not come within MS milliseconds (default 1000).",
       number(&SimOptions::ackTimeoutMs, 1, kMaxMs, kSomeMilliseconds)},
      {"receive-timeout", "MS",
       "Give up an upload block (RCB=1) when no byte of it comes within MS milliseconds (default 1000); the "
       "module is then back at its command line.",
       number(&SimOptions::receiveTimeoutMs, 1, kMaxMs, kSomeMilliseconds)},
      {"verbose", nullptr, "Log what the module does to stderr.", setsTo(&SimOptions::verbose, true)},

      {"firmware", "VERSION", "Firmware version reported by 254? (default 5.52).",
       version(&BoardIdentity::firmwareVersion, "5.52")},
      {"owner", "NAME", "Owner name reported by 9990? (default Studio).", readOwner},
      {"fpga-date", "DDMMYYYY", "FPGA date code for 3?, as the hex digits DDMMYYYY (default 15032024).", readFpgaDate},
      {"serial-number", "N", "Board serial number for 242? (default 12345).",
       number(&BoardIdentity::serialNumber, 0, 0xFFFFFFFFULL, kDecimal)},
      {"no-shadow", nullptr, "Board without shadow flash (8529? answers ERR).", setsTo(&BoardIdentity::shadowFlash, false)},
      {"scan-type", "HEX", "Raw scan driver type for 8500?, hex 50..53 (default 50).",
       number(&BoardIdentity::scanType, 0x50, 0x53, "takes hex 50..53", 16)},
      {"scan-version", "HEX", "Raw scan driver version for 8501?, hex (default 12).",
       number(&BoardIdentity::scanVersion, 0, 0xFF, "takes hex 00..FF", 16)},
      {"finalized", nullptr, "Board is finalized (9940? answers 1).", setsTo(&BoardIdentity::finalized, true)},
      {"dsp-version", "HEX", "DSP version word for 8204?, hex (default 0112).",
       number(&BoardIdentity::dspVersion, 0, 0xFFFF, "takes hex 0000..FFFF", 16)},

      {"activated-firmware", "VERSION",
       "Firmware version reported by 254? after a firmware activation (8500= with the right sum). Default: the "
       "version does not change.",
       version(&SimOptions::activatedFirmware, "5.60")},
      {"dsp-update-ms", "MS",
       "After UPD9=1 the DSP returns to MIDI mode by itself after MS milliseconds, as at the end of a DSP "
       "update. Default: only UPD9=0 or a reboot bring its ports back.",
       number(&SimOptions::dspUpdateMs, 0, kMaxMs, kMilliseconds)},
      {"refuse", "NAME",
       "Answer every command named NAME (e.g. 8520, FIN, 8500) with ERR; may be repeated. 8702 and 8701 also "
       "refuse their SysEx forms (block and EEPROM requests) with CmdErr.",
       commandNames(&SimOptions::refused, "--refuse takes a command name such as 8520")},
      {"ignore-query", "NAME",
       "Give no answer at all to the query NAME? (e.g. 3, 8204): no reply line and no prompt over the serial "
       "link, no reply message over MIDI; may be repeated.",
       commandNames(&SimOptions::ignoredQueries, "--ignore-query takes a query name such as 8204")},

      {"seed", "S", "Seed for every random choice (faults, knob turns); fixed by default.",
       number(&FaultOptions::seed, 0, ~std::uint64_t{0}, kDecimal)},
      {"drop-rate", "P", "Drop each sent serial byte, and each whole MIDI message, with probability P.",
       rate(&FaultOptions::dropRate)},
      {"corrupt-rate", "P",
       "Flip bits of each sent serial byte, and of one data byte of each MIDI message (kept below 80 hex), with "
       "probability P.",
       rate(&FaultOptions::corruptRate)},
      {"nak-rate", "P", "Answer a share P of valid read requests with NAK.", rate(&FaultOptions::nakRate)},
      {"nak-first", "N", "Answer the first N valid read requests with NAK.",
       number(&FaultOptions::nakFirst, 0, kMaxCount, kCount)},
      {"corrupt-first-frames", "N", "Give the first N reply frames a wrong checksum.",
       number(&FaultOptions::corruptFirstFrames, 0, kMaxCount, kCount)},
      {"silent-after", "N",
       "After N bytes sent in total on all links, send nothing and ignore input (the terminal and the MIDI ports "
       "stay open). A MIDI message that does not fit whole is not sent.",
       number(&FaultOptions::silentAfter, 0, INT64_MAX, "takes a byte count")},
      {"drop-first-replies", "N", "Never send the first N MIDI replies (news is not counted).",
       number(&FaultOptions::dropFirstReplies, 0, kMaxCount, kCount)},
      {"drop-ack-rate", "P",
       "Withhold each ACK of a serial upload (the answer to RCB=1 and the one after each block byte 0, 128, "
       "256 ...) with probability P.",
       rate(&FaultOptions::dropAckRate)},
      {"corrupt-first-uploads", "N",
       "Alter one received byte of each of the first N serial upload blocks, so their sums do not match.",
       number(&FaultOptions::corruptFirstUploads, 0, kMaxCount, kCount)},
      {"stall-upload-after", "N",
       "After N serial upload data bytes received in total, send nothing and ignore input for --stall-upload-ms, "
       "then go on with the block.",
       number(&FaultOptions::stallUploadAfter, 1, INT64_MAX, kByteCount)},
      {"stall-upload-ms", "MS", "How long --stall-upload-after stalls (default 500).",
       number(&FaultOptions::stallUploadMs, 1, kMaxMs, kSomeMilliseconds), "stall-upload-after"},
      {"lose-link-after", "N",
       "After N serial upload data bytes received in total, close the pseudo-terminal and remove its link, as a "
       "pulled cable, and print \"serial: off\"; with no MIDI side the simulator then ends.",
       number(&FaultOptions::loseLinkAfter, 1, INT64_MAX, kByteCount)},

      {"unplug-after", "N",
       "After N bytes sent in total on all links, pull the cable: send nothing more, close the pseudo-terminal "
       "and remove its link (\"serial: off\"), remove the MIDI ports for good (\"midi: off\"). The simulator ends "
       "when no link is left.",
       number(&FaultOptions::unplugAfter, 1, INT64_MAX, kByteCount)},
      {"reboot-after", "N",
       "After N bytes sent in total on all links, restart by itself as after RST=1, away for --reboot-ms (up to "
       "600000: a reboot that does not end within a run).",
       number(&FaultOptions::rebootAfter, 1, INT64_MAX, kByteCount)},

      {"activation-fault", "KIND",
       "At a firmware activation (8500= with the right sum), which the module takes: \"reboot\" restarts it at "
       "once, without its answer; \"lost\" answers, then every link goes for good while it restarts (as "
       "--unplug-after); \"corrupt\" alters one byte of its answer on the wire (a serial reply's text, a MIDI "
       "status message's data), then restarts as usual.",
       readActivationFault},

      {"corrupt-stored-block", "N",
       "Alter one byte of what an upload stores in flash block N (4096-byte blocks, 0..1023; WFB=N or a SysEx "
       "write), as a flash cell that did not take (among the first 512 bytes, which a block read sends back). "
       "Only the first store there is spoilt unless --corrupt-stored-times says more.",
       number(&FaultOptions::corruptStoredBlock, 0, 1023, kFlashBlock)},
      {"corrupt-stored-times", "K", "How many stores to --corrupt-stored-block are spoilt (default 1).",
       number(&FaultOptions::corruptStoredTimes, 1, kMaxCount, "takes a count (1 or more)"), "corrupt-stored-block"},
      {"fail-block-read", "N",
       "Let every read of flash block N (0..1023; 8702=N or a SysEx block request) fail: over the serial link its "
       "sum is wrong, over MIDI it gets no answer.",
       number(&FaultOptions::failReadBlock, 0, 1023, kFlashBlock)},
  };
  // Built once on first use and shared by both loops of parseOptions, so registration and reading
  // see the same rows.
  return rows;
}

}  // namespace

ParseResult parseOptions(const QStringList& arguments, SimOptions& options) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Software Zarvox.5 sound module. Serves the module's serial link on a pseudo-terminal\n"
                     "(57600 8N1 command lines, value frames, paced blocks both ways) and its SysEx dialect on\n"
                     "virtual MIDI ports, from one module, for tests and benchmarks. Give at least one link.\n"
                     "Signals: SIGUSR1 turns a knob (unsolicited value frame and SysEx event) or starts\n"
                     "the --sweep, SIGUSR2 "
                     "sends the restart line, SIGTERM/SIGINT end it cleanly."));
  // Single-dash words such as "-verbose" parse as long options rather than as bundles of
  // one-letter switches.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // Help is added by hand with both -h and --help, ahead of the table's rows.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
  parser.addOption(help);
  for (const OptionRow& row : optionTable()) {
    const QString name = QLatin1String(row.name);
    const QString description = QLatin1String(row.help);
    // Rows without a value name become switches; the rest take one value per occurrence.
    parser.addOption(row.valueName ? QCommandLineOption(name, description, QLatin1String(row.valueName))
                                   : QCommandLineOption(name, description));
  }

  ParseResult result;
  // Each failure returns a copy of result holding Fail and the message, which ends the parse at
  // once.
  const auto fail = [&result](const QString& message) {
    result.action = ParseResult::Action::Fail;
    result.message = message;
    return result;
  };

  // The default for a bare --midi is whatever options.midi.portName holds before parsing.
  if (!parser.parse(withMidiValue(arguments, options.midi.portName))) return fail(parser.errorText());
  // Once the parse succeeded, help is answered before any check of links or values.
  if (parser.isSet(help)) {
    result.action = ParseResult::Action::ShowHelp;
    result.message = parser.helpText();
    return result;
  }
  // Any word left over that is neither an option nor an option's value is refused, and the first
  // one is named.
  if (!parser.positionalArguments().isEmpty())
    return fail(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));
  // An empty --serial-link value counts as absent, so at least one link must really be named.
  if (parser.value(QStringLiteral("serial-link")).isEmpty() && !parser.isSet(QStringLiteral("midi")))
    return fail(QStringLiteral("give --serial-link PATH, --midi [NAME] or both"));
  // --api, when given, wins over the environment.
  if (const auto choice = parseMidiApi(QString::fromLocal8Bit(qgetenv("ZARVOX_MIDI_API")))) options.midi.api = *choice;

  // Only options that were given are read, so the fields of options left out keep whatever the
  // caller set in SimOptions.
  for (const OptionRow& row : optionTable()) {
    const QString name = QLatin1String(row.name);
    if (!parser.isSet(name)) continue;
    // A row that needs another is refused when that one is missing: --sweep-count 5 on its own
    // fails with "--sweep-count goes with --sweep".
    if (row.needs && !parser.isSet(QLatin1String(row.needs)))
      return fail(QStringLiteral("--%1 goes with --%2").arg(name, QLatin1String(row.needs)));
    // Valued options get every value in the order given, and most readers use the last; a switch
    // gets an empty list.
    if (const QString problem = row.read(name, row.valueName ? parser.values(name) : QStringList(), options); !problem.isEmpty())
      return fail(problem);
  }

  // Run is returned only once every given option was read without refusal.
  result.action = ParseResult::Action::Run;
  return result;
}

}  // namespace zarvox::sim
