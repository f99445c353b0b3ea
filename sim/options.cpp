#include "options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <optional>

namespace zarvox::sim {

namespace {

std::optional<std::uint64_t> parseUnsigned(const QString& text, int base, std::uint64_t max) {
  bool ok = false;
  const qulonglong value = text.toULongLong(&ok, base);
  if (!ok || text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) || value > max)
    return std::nullopt;
  return value;
}

std::optional<double> parseRate(const QString& text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !(value >= 0.0 && value <= 1.0)) return std::nullopt;
  return value;
}

// A numeric option, read into `target` when it is set. `problem` holds the refusal,
// e.g. "--ack-timeout takes milliseconds (1 or more)", when the text is no number
// in low..high.
template <typename T>
bool readNumber(const QCommandLineParser& parser, const QCommandLineOption& option, std::uint64_t low,
                std::uint64_t high, T& target, QString& problem, const QString& refusal, int base = 10) {
  if (!parser.isSet(option)) return true;
  const auto value = parseUnsigned(parser.value(option), base, high);
  if (!value || *value < low) {
    problem = QStringLiteral("--%1 %2").arg(option.names().first(), refusal);
    return false;
  }
  target = static_cast<T>(*value);
  return true;
}

// Hex digits as written, e.g. "15032024": the date must be a real DDMMYYYY.
std::optional<std::uint32_t> parseFpgaDate(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{4})$"));
  const auto match = form.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const int day = match.captured(1).toInt();
  const int month = match.captured(2).toInt();
  if (day < 1 || day > 31 || month < 1 || month > 12) return std::nullopt;
  return static_cast<std::uint32_t>(text.toULong(nullptr, 16));
}

std::optional<MidiApi> parseMidiApi(const QString& text) {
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
    if (i == 0 || (argument != u"--midi" && argument != u"-midi")) {
      out << argument;
      continue;
    }
    const bool nameFollows = i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1Char('-'));
    out << QStringLiteral("--midi=") + (nameFollows ? arguments[++i] : defaultName);
  }
  return out;
}

}  // namespace

ParseResult parseOptions(const QStringList& arguments, SimOptions& options) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Software Zarvox.5 sound module. Serves the module's serial link on a pseudo-terminal\n"
      "(57600 8N1 command lines, value frames, paced blocks both ways) and its SysEx dialect on\n"
      "virtual MIDI ports, from one module, for tests and benchmarks. Give at least one link.\n"
      "Signals: SIGUSR1 turns a knob (unsolicited value frame and SysEx event), SIGUSR2\n"
      "sends the restart line, SIGTERM/SIGINT end it cleanly."));
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  parser.addOption(help);

  const QCommandLineOption serialLink(
      QStringLiteral("serial-link"),
      QStringLiteral("Open a pseudo-terminal and make PATH a symlink to it (an old symlink is "
                     "replaced, any other file is refused). The terminal is printed as the first "
                     "line of stdout."),
      QStringLiteral("PATH"));
  const QCommandLineOption midi(
      QStringLiteral("midi"),
      QStringLiteral("Open a virtual MIDI input and output port, both named NAME (optional; default "
                     "\"Zarvox MIDI 1\"), and answer SysEx requests on them. Prints \"midi: NAME\" "
                     "each time the ports appear and \"midi: off\" when a reboot removes them."),
      QStringLiteral("NAME"));
  const QCommandLineOption api(
      QStringLiteral("api"),
      QStringLiteral("MIDI service: alsa or jack. Default: ZARVOX_MIDI_API, else ALSA where "
                     "/dev/snd/seq exists and JACK otherwise."),
      QStringLiteral("API"));
  const QCommandLineOption rebootMs(
      QStringLiteral("reboot-ms"),
      QStringLiteral("How long the module is away after RST=1 (default 3000): its MIDI ports are "
                     "gone and the serial link is quiet."),
      QStringLiteral("MS"));
  const QCommandLineOption baud(
      QStringLiteral("baud"),
      QStringLiteral("Give every byte its wire time at RATE (57600 or 9600, 10 bits a byte) in "
                     "both directions. Default: full speed."),
      QStringLiteral("RATE"));
  const QCommandLineOption state(
      QStringLiteral("state"),
      QStringLiteral("Load parameters, data flash and EEPROM from FILE when it exists; write them "
                     "back shortly after they change and on exit."),
      QStringLiteral("FILE"));
  const QCommandLineOption knobEvery(
      QStringLiteral("knob-every"),
      QStringLiteral("Turn a knob every MS milliseconds (unsolicited value frame)."),
      QStringLiteral("MS"));
  const QCommandLineOption ackTimeout(
      QStringLiteral("ack-timeout"),
      QStringLiteral("Abort a block when an ACK does not come within MS milliseconds "
                     "(default 1000)."),
      QStringLiteral("MS"));
  const QCommandLineOption receiveTimeout(
      QStringLiteral("receive-timeout"),
      QStringLiteral("Give up an upload block (RCB=1) when no byte of it comes within MS "
                     "milliseconds (default 1000); the module is then back at its command line."),
      QStringLiteral("MS"));
  const QCommandLineOption verbose(QStringLiteral("verbose"),
                                   QStringLiteral("Log what the module does to stderr."));

  const QCommandLineOption firmware(
      QStringLiteral("firmware"),
      QStringLiteral("Firmware version reported by 254? (default 5.52)."), QStringLiteral("VERSION"));
  const QCommandLineOption owner(QStringLiteral("owner"),
                                 QStringLiteral("Owner name reported by 9990? (default Studio)."),
                                 QStringLiteral("NAME"));
  const QCommandLineOption fpgaDate(
      QStringLiteral("fpga-date"),
      QStringLiteral("FPGA date code for 3?, as the hex digits DDMMYYYY (default 15032024)."),
      QStringLiteral("DDMMYYYY"));
  const QCommandLineOption serialNumber(
      QStringLiteral("serial-number"),
      QStringLiteral("Board serial number for 242? (default 12345)."), QStringLiteral("N"));
  const QCommandLineOption noShadow(QStringLiteral("no-shadow"),
                                    QStringLiteral("Board without shadow flash (8529? answers ERR)."));
  const QCommandLineOption scanType(
      QStringLiteral("scan-type"),
      QStringLiteral("Raw scan driver type for 8500?, hex 50..53 (default 50)."), QStringLiteral("HEX"));
  const QCommandLineOption scanVersion(
      QStringLiteral("scan-version"),
      QStringLiteral("Raw scan driver version for 8501?, hex (default 12)."), QStringLiteral("HEX"));
  const QCommandLineOption finalized(QStringLiteral("finalized"),
                                     QStringLiteral("Board is finalized (9940? answers 1)."));
  const QCommandLineOption dspVersion(
      QStringLiteral("dsp-version"),
      QStringLiteral("DSP version word for 8204?, hex (default 0112)."), QStringLiteral("HEX"));

  const QCommandLineOption activatedFirmware(
      QStringLiteral("activated-firmware"),
      QStringLiteral("Firmware version reported by 254? after a firmware activation (8500= with the "
                     "right sum). Default: the version does not change."),
      QStringLiteral("VERSION"));
  const QCommandLineOption dspUpdateMs(
      QStringLiteral("dsp-update-ms"),
      QStringLiteral("After UPD9=1 the DSP returns to MIDI mode by itself after MS milliseconds, as at "
                     "the end of a DSP update. Default: only UPD9=0 or a reboot bring its ports back."),
      QStringLiteral("MS"));
  const QCommandLineOption refuse(
      QStringLiteral("refuse"),
      QStringLiteral("Answer every command named NAME (e.g. 8520, FIN, 8500) with ERR; may be repeated. "
                     "8702 and 8701 also refuse their SysEx forms (block and EEPROM requests) with CmdErr."),
      QStringLiteral("NAME"));

  const QCommandLineOption ignoreQuery(
      QStringLiteral("ignore-query"),
      QStringLiteral("Give no answer at all to the query NAME? (e.g. 3, 8204): no reply line and no "
                     "prompt over the serial link, no reply message over MIDI; may be repeated."),
      QStringLiteral("NAME"));

  const QCommandLineOption seed(
      QStringLiteral("seed"),
      QStringLiteral("Seed for every random choice (faults, knob turns); fixed by default."),
      QStringLiteral("S"));
  const QCommandLineOption dropRate(
      QStringLiteral("drop-rate"),
      QStringLiteral("Drop each sent serial byte, and each whole MIDI message, with probability P."),
      QStringLiteral("P"));
  const QCommandLineOption corruptRate(
      QStringLiteral("corrupt-rate"),
      QStringLiteral("Flip bits of each sent serial byte, and of one data byte of each MIDI message "
                     "(kept below 80 hex), with probability P."),
      QStringLiteral("P"));
  const QCommandLineOption nakRate(
      QStringLiteral("nak-rate"),
      QStringLiteral("Answer a share P of valid read requests with NAK."), QStringLiteral("P"));
  const QCommandLineOption nakFirst(QStringLiteral("nak-first"),
                                    QStringLiteral("Answer the first N valid read requests with NAK."),
                                    QStringLiteral("N"));
  const QCommandLineOption corruptFirstFrames(
      QStringLiteral("corrupt-first-frames"),
      QStringLiteral("Give the first N reply frames a wrong checksum."), QStringLiteral("N"));
  const QCommandLineOption silentAfter(
      QStringLiteral("silent-after"),
      QStringLiteral("After N bytes sent in total on all links, send nothing and ignore input (the "
                     "terminal and the MIDI ports stay open). A MIDI message that does not fit "
                     "whole is not sent."),
      QStringLiteral("N"));
  const QCommandLineOption dropFirstReplies(
      QStringLiteral("drop-first-replies"),
      QStringLiteral("Never send the first N MIDI replies (news is not counted)."), QStringLiteral("N"));
  const QCommandLineOption dropAckRate(
      QStringLiteral("drop-ack-rate"),
      QStringLiteral("Withhold each ACK of a serial upload (the answer to RCB=1 and the one after "
                     "each block byte 0, 128, 256 ...) with probability P."),
      QStringLiteral("P"));
  const QCommandLineOption corruptFirstUploads(
      QStringLiteral("corrupt-first-uploads"),
      QStringLiteral("Alter one received byte of each of the first N serial upload blocks, so "
                     "their sums do not match."),
      QStringLiteral("N"));
  const QCommandLineOption stallUploadAfter(
      QStringLiteral("stall-upload-after"),
      QStringLiteral("After N serial upload data bytes received in total, send nothing and ignore "
                     "input for --stall-upload-ms, then go on with the block."),
      QStringLiteral("N"));
  const QCommandLineOption stallUploadMs(
      QStringLiteral("stall-upload-ms"),
      QStringLiteral("How long --stall-upload-after stalls (default 500)."), QStringLiteral("MS"));
  const QCommandLineOption loseLinkAfter(
      QStringLiteral("lose-link-after"),
      QStringLiteral("After N serial upload data bytes received in total, close the pseudo-terminal "
                     "and remove its link, as a pulled cable, and print \"serial: off\"; with no MIDI "
                     "side the simulator then ends."),
      QStringLiteral("N"));

  const QCommandLineOption unplugAfter(
      QStringLiteral("unplug-after"),
      QStringLiteral("After N bytes sent in total on all links, pull the cable: send nothing more, "
                     "close the pseudo-terminal and remove its link (\"serial: off\"), remove the MIDI "
                     "ports for good (\"midi: off\"). The simulator ends when no link is left."),
      QStringLiteral("N"));
  const QCommandLineOption rebootAfter(
      QStringLiteral("reboot-after"),
      QStringLiteral("After N bytes sent in total on all links, restart by itself as after RST=1, away "
                     "for --reboot-ms (up to 600000: a reboot that does not end within a run)."),
      QStringLiteral("N"));

  const QCommandLineOption corruptStoredBlock(
      QStringLiteral("corrupt-stored-block"),
      QStringLiteral("Alter one byte of what an upload stores in flash block N (4096-byte blocks, "
                     "0..1023; WFB=N or a SysEx write), as a flash cell that did not take (among the first 512 bytes, which a block read "
                     "sends back). Only the "
                     "first store there is spoilt unless --corrupt-stored-times says more."),
      QStringLiteral("N"));
  const QCommandLineOption corruptStoredTimes(
      QStringLiteral("corrupt-stored-times"),
      QStringLiteral("How many stores to --corrupt-stored-block are spoilt (default 1)."),
      QStringLiteral("K"));
  const QCommandLineOption failBlockRead(
      QStringLiteral("fail-block-read"),
      QStringLiteral("Let every read of flash block N (0..1023; 8702=N or a SysEx block request) "
                     "fail: over the serial link its sum is wrong, over MIDI it gets no answer."),
      QStringLiteral("N"));

  parser.addOptions({serialLink, midi, api, rebootMs, baud, state, knobEvery, ackTimeout,
                     receiveTimeout, verbose, firmware, owner, fpgaDate, serialNumber, noShadow,
                     scanType, scanVersion, finalized, dspVersion, activatedFirmware, dspUpdateMs,
                     refuse, ignoreQuery, seed, dropRate, corruptRate,
                     nakRate, nakFirst, corruptFirstFrames, silentAfter, dropFirstReplies,
                     dropAckRate, corruptFirstUploads, stallUploadAfter, stallUploadMs,
                     loseLinkAfter, unplugAfter, rebootAfter, corruptStoredBlock, corruptStoredTimes,
                     failBlockRead});

  ParseResult result;
  const auto fail = [&result](const QString& message) {
    result.action = ParseResult::Action::Fail;
    result.message = message;
    return result;
  };

  if (!parser.parse(withMidiValue(arguments, options.midi.portName))) return fail(parser.errorText());
  if (parser.isSet(help)) {
    result.action = ParseResult::Action::ShowHelp;
    result.message = parser.helpText();
    return result;
  }
  if (!parser.positionalArguments().isEmpty())
    return fail(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));

  options.serialLink = parser.value(serialLink);
  options.midi.enabled = parser.isSet(midi);
  if (options.serialLink.isEmpty() && !options.midi.enabled)
    return fail(QStringLiteral("give --serial-link PATH, --midi [NAME] or both"));
  if (options.midi.enabled) {
    const QString name = parser.value(midi);
    if (name.isEmpty()) return fail(QStringLiteral("--midi needs a port name when one is given"));
    // JACK joins client and port names with ':'.
    if (name.contains(QLatin1Char(':')) || name.size() > 64)
      return fail(QStringLiteral("--midi takes a name of at most 64 characters without ':'"));
    options.midi.portName = name;
  }
  const QByteArray apiFromEnvironment = qgetenv("ZARVOX_MIDI_API");
  if (parser.isSet(api)) {
    const auto choice = parseMidiApi(parser.value(api));
    if (!choice) return fail(QStringLiteral("--api takes alsa or jack"));
    options.midi.api = *choice;
  } else if (const auto choice = parseMidiApi(QString::fromLocal8Bit(apiFromEnvironment))) {
    options.midi.api = *choice;
  }
  QString problem;
  const QString milliseconds = QStringLiteral("takes milliseconds");
  const QString someMilliseconds = QStringLiteral("takes milliseconds (1 or more)");
  if (!readNumber(parser, rebootMs, 0, 600000, options.rebootMs, problem, milliseconds)) return fail(problem);

  if (parser.isSet(baud)) {
    const auto rate = parseUnsigned(parser.value(baud), 10, 1000000);
    if (!rate || (*rate != 57600 && *rate != 9600))
      return fail(QStringLiteral("--baud must be 57600 or 9600"));
    options.baud = static_cast<int>(*rate);
  }
  options.statePath = parser.value(state);
  if (!readNumber(parser, knobEvery, 1, 3600000, options.knobEveryMs, problem, someMilliseconds) ||
      !readNumber(parser, ackTimeout, 1, 600000, options.ackTimeoutMs, problem, someMilliseconds) ||
      !readNumber(parser, receiveTimeout, 1, 600000, options.receiveTimeoutMs, problem, someMilliseconds))
    return fail(problem);
  options.verbose = parser.isSet(verbose);

  BoardIdentity& id = options.identity;
  if (parser.isSet(firmware)) {
    static const QRegularExpression versionForm(QStringLiteral("^[0-9]+\\.[0-9]+$"));
    if (!versionForm.match(parser.value(firmware)).hasMatch())
      return fail(QStringLiteral("--firmware takes a version such as 5.52"));
    id.firmwareVersion = parser.value(firmware);
  }
  if (parser.isSet(owner)) {
    const QString name = parser.value(owner);
    for (const QChar c : name)
      if (c.unicode() < 32) return fail(QStringLiteral("--owner must not hold control characters"));
    id.owner = name;
  }
  if (parser.isSet(fpgaDate)) {
    const auto date = parseFpgaDate(parser.value(fpgaDate));
    if (!date) return fail(QStringLiteral("--fpga-date takes a date as DDMMYYYY, e.g. 15032024"));
    id.fpgaDate = *date;
  }
  if (!readNumber(parser, serialNumber, 0, 0xFFFFFFFFULL, id.serialNumber, problem,
                  QStringLiteral("takes a decimal number")))
    return fail(problem);
  id.shadowFlash = !parser.isSet(noShadow);
  if (!readNumber(parser, scanType, 0x50, 0x53, id.scanType, problem, QStringLiteral("takes hex 50..53"), 16) ||
      !readNumber(parser, scanVersion, 0, 0xFF, id.scanVersion, problem, QStringLiteral("takes hex 00..FF"), 16))
    return fail(problem);
  id.finalized = parser.isSet(finalized);
  if (!readNumber(parser, dspVersion, 0, 0xFFFF, id.dspVersion, problem, QStringLiteral("takes hex 0000..FFFF"), 16))
    return fail(problem);

  if (parser.isSet(activatedFirmware)) {
    static const QRegularExpression versionForm(QStringLiteral("^[0-9]+\\.[0-9]+$"));
    if (!versionForm.match(parser.value(activatedFirmware)).hasMatch())
      return fail(QStringLiteral("--activated-firmware takes a version such as 5.60"));
    options.activatedFirmware = parser.value(activatedFirmware);
  }
  if (!readNumber(parser, dspUpdateMs, 0, 600000, options.dspUpdateMs, problem, milliseconds)) return fail(problem);
  for (const QString& name : parser.values(refuse)) {
    static const QRegularExpression nameForm(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    if (!nameForm.match(name).hasMatch()) return fail(QStringLiteral("--refuse takes a command name such as 8520"));
    options.refused << name;
  }
  for (const QString& name : parser.values(ignoreQuery)) {
    static const QRegularExpression nameForm(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    if (!nameForm.match(name).hasMatch()) return fail(QStringLiteral("--ignore-query takes a query name such as 8204"));
    options.ignoredQueries << name;
  }

  FaultOptions& faults = options.faults;
  if (!readNumber(parser, seed, 0, ~std::uint64_t{0}, faults.seed, problem, QStringLiteral("takes a decimal number")))
    return fail(problem);
  const std::pair<const QCommandLineOption*, double*> rates[] = {
      {&dropRate, &faults.dropRate},
      {&corruptRate, &faults.corruptRate},
      {&nakRate, &faults.nakRate},
      {&dropAckRate, &faults.dropAckRate}};
  for (const auto& [option, target] : rates) {
    if (!parser.isSet(*option)) continue;
    const auto rate = parseRate(parser.value(*option));
    if (!rate) return fail(QStringLiteral("--%1 takes a probability 0..1").arg(option->names().first()));
    *target = *rate;
  }
  const std::pair<const QCommandLineOption*, int*> counts[] = {
      {&nakFirst, &faults.nakFirst},
      {&corruptFirstFrames, &faults.corruptFirstFrames},
      {&dropFirstReplies, &faults.dropFirstReplies},
      {&corruptFirstUploads, &faults.corruptFirstUploads}};
  for (const auto& [option, target] : counts)
    if (!readNumber(parser, *option, 0, 1000000000, *target, problem, QStringLiteral("takes a count")))
      return fail(problem);
  if (!readNumber(parser, silentAfter, 0, INT64_MAX, faults.silentAfter, problem, QStringLiteral("takes a byte count")))
    return fail(problem);
  const std::pair<const QCommandLineOption*, std::int64_t*> byteCounts[] = {
      {&stallUploadAfter, &faults.stallUploadAfter},
      {&loseLinkAfter, &faults.loseLinkAfter},
      {&unplugAfter, &faults.unplugAfter},
      {&rebootAfter, &faults.rebootAfter}};
  for (const auto& [option, target] : byteCounts)
    if (!readNumber(parser, *option, 1, INT64_MAX, *target, problem, QStringLiteral("takes a byte count (1 or more)")))
      return fail(problem);
  if (parser.isSet(stallUploadMs) && !parser.isSet(stallUploadAfter))
    return fail(QStringLiteral("--stall-upload-ms goes with --stall-upload-after"));
  if (!readNumber(parser, stallUploadMs, 1, 600000, faults.stallUploadMs, problem, someMilliseconds))
    return fail(problem);

  if (!readNumber(parser, corruptStoredBlock, 0, 1023, faults.corruptStoredBlock, problem,
                  QStringLiteral("takes a flash block 0..1023")))
    return fail(problem);
  if (!readNumber(parser, failBlockRead, 0, 1023, faults.failReadBlock, problem, QStringLiteral("takes a flash block 0..1023")))
    return fail(problem);
  if (parser.isSet(corruptStoredTimes) && !parser.isSet(corruptStoredBlock))
    return fail(QStringLiteral("--corrupt-stored-times goes with --corrupt-stored-block"));
  if (!readNumber(parser, corruptStoredTimes, 1, 1000000000, faults.corruptStoredTimes, problem,
                  QStringLiteral("takes a count (1 or more)")))
    return fail(problem);

  result.action = ParseResult::Action::Run;
  return result;
}

}  // namespace zarvox::sim
