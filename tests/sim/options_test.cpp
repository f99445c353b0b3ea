// The simulator's command line: every kind of option read into its field, and the
// refusal each bad value gets.
#include "sim/options.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace zarvox::sim {
namespace {

// Keeps ZARVOX_MIDI_API as the test sets it and puts back what was there.
class ApiEnvironment {
public:
  // had_ is kept apart from old_ because qgetenv gives an empty array both for an unset variable
  // and for one set to empty; a null value here unsets the variable.
  explicit ApiEnvironment(const QByteArray& value) : had_(qEnvironmentVariableIsSet(kName)), old_(qgetenv(kName)) {
    if (value.isNull())
      qunsetenv(kName);
    else
      qputenv(kName, value);
  }
  // Puts the variable back as it was before construction, including its being unset.
  ~ApiEnvironment() {
    if (had_)
      qputenv(kName, old_);
    else
      qunsetenv(kName);
  }

private:
  static constexpr const char* kName = "ZARVOX_MIDI_API";
  bool had_;
  QByteArray old_;
};

// Puts the program's name first, so each case lists only the options that would follow it on a
// command line.
ParseResult parse(const QStringList& arguments, SimOptions& options) {
  return parseOptions(QStringList{QStringLiteral("zarvox5-sim")} + arguments, options);
}

// Each case checks only the fields it is about, so the defaults are asserted once, in the first
// case.
struct GoodCase {
  QStringList arguments;
  std::function<void(const SimOptions&)> check;
};

TEST(SimOptions, GoodValuesReachTheirFields) {
  // With ZARVOX_MIDI_API unset, the API values below come from the command line and the defaults
  // alone, whatever the shell holds.
  const ApiEnvironment noEnvironment{QByteArray()};
  const GoodCase cases[] = {
      {{"--serial-link", "t"},
       [](const SimOptions& o) {
         // The first case gives only the link, so the checks that follow pin the defaults. The
         // default -1 for silentAfter cannot be set by an argument, because --silent-after -1 is
         // refused.
         EXPECT_EQ(o.serialLink, "t");
         EXPECT_FALSE(o.midi.enabled);
         EXPECT_EQ(o.rebootMs, 3000);
         EXPECT_EQ(o.midi.api, MidiApi::Automatic);
         EXPECT_TRUE(o.identity.shadowFlash);
         EXPECT_EQ(o.faults.silentAfter, -1);
         // This default of 1 is the same one the help text names for --corrupt-stored-times.
         EXPECT_EQ(o.faults.corruptStoredTimes, 1);
       }},
      {{"--midi"},
       [](const SimOptions& o) {
         EXPECT_TRUE(o.midi.enabled);
         // --midi with no name uses this port name. The next case shows that a following option is
         // not taken for a name.
         EXPECT_EQ(o.midi.portName, "Zarvox MIDI 1");
         EXPECT_TRUE(o.serialLink.isEmpty());
       }},
      {{"--midi", "Organ 2", "--serial-link", "t"}, [](const SimOptions& o) { EXPECT_EQ(o.midi.portName, "Organ 2"); }},
      {{"--midi", "--verbose"},
       [](const SimOptions& o) {
         EXPECT_EQ(o.midi.portName, "Zarvox MIDI 1");
         EXPECT_TRUE(o.verbose);
       }},
      {{"-midi=Organ 3"}, [](const SimOptions& o) { EXPECT_EQ(o.midi.portName, "Organ 3"); }},
      {{"--midi", "--api", " JACK "}, [](const SimOptions& o) { EXPECT_EQ(o.midi.api, MidiApi::Jack); }},
      {{"--midi", "--api", "alsa"}, [](const SimOptions& o) { EXPECT_EQ(o.midi.api, MidiApi::Alsa); }},
      {{"--serial-link", "t", "--reboot-ms", "0", "--baud", "9600", "--state", "s.bin", "--knob-every", "3600000",
        "--ack-timeout", "1", "--receive-timeout", "600000"},
       [](const SimOptions& o) {
         // These are the ends of the range: 0 is the lowest --reboot-ms and 600000 the highest,
         // since 600001 is refused below.
         EXPECT_EQ(o.rebootMs, 0);
         EXPECT_EQ(o.baud, 9600);
         EXPECT_EQ(o.statePath, "s.bin");
         // One hour in milliseconds is accepted, while 0 is refused for --knob-every.
         EXPECT_EQ(o.knobEveryMs, 3600000);
         // --ack-timeout accepts 1, the least its refusal message allows.
         EXPECT_EQ(o.ackTimeoutMs, 1);
         EXPECT_EQ(o.receiveTimeoutMs, 600000);
       }},
      {{"--serial-link", "t", "--sweep", "1000"},
       [](const SimOptions& o) {
         // Given alone, --sweep brings a count of 1000, a top of 127 and a 1 ms step. 1000 is also
         // the lowest parameter, as 999 is refused.
         EXPECT_EQ(o.sweepParam, 1000);
         EXPECT_EQ(o.sweepCount, 1000);
         EXPECT_EQ(o.sweepTop, 127);
         EXPECT_EQ(o.sweepEveryMs, 1);
       }},
      {{"--serial-link", "t", "--sweep", "4095", "--sweep-count", "1", "--sweep-top", "255", "--sweep-every", "0"},
       [](const SimOptions& o) {
         // These are the far ends of each sweep range: parameter 4095, count 1, top 255 and a 0 ms
         // step. --sweep-every is accepted here with --sweep and refused without it.
         EXPECT_EQ(o.sweepParam, 4095);
         EXPECT_EQ(o.sweepCount, 1);
         EXPECT_EQ(o.sweepTop, 255);
         EXPECT_EQ(o.sweepEveryMs, 0);
       }},
      // The last of a repeated single-valued option counts.
      {{"--serial-link", "t", "--reboot-ms", "5", "--reboot-ms", "600000"},
       [](const SimOptions& o) { EXPECT_EQ(o.rebootMs, 600000); }},
      {{"--serial-link", "t", "--firmware", "5.60", "--owner", "Back Room", "--fpga-date", "31122023", "--serial-number",
        "4294967295", "--no-shadow", "--scan-type", "53", "--scan-version", "fF", "--finalized", "--dsp-version", "FFFF"},
       [](const SimOptions& o) {
         EXPECT_EQ(o.identity.firmwareVersion, "5.60");
         EXPECT_EQ(o.identity.owner, "Back Room");
         // The DDMMYYYY digits are kept as hex digits, so 31122023 reads back as 0x31122023 with
         // day, month and year still legible; 32132024 and 01002024 are refused.
         EXPECT_EQ(o.identity.fpgaDate, 0x31122023u);
         // 4294967295 is the largest 32-bit unsigned value; one more is refused.
         EXPECT_EQ(o.identity.serialNumber, 4294967295u);
         EXPECT_FALSE(o.identity.shadowFlash);
         // 53 is the top of the 50..53 range; 4F, just below 50, is refused.
         EXPECT_EQ(o.identity.scanType, 0x53);
         // Hex digits are taken in either case: "fF" gives 0xFF.
         EXPECT_EQ(o.identity.scanVersion, 0xFF);
         EXPECT_TRUE(o.identity.finalized);
         // FFFF is the top of the range; 10000 is refused.
         EXPECT_EQ(o.identity.dspVersion, 0xFFFF);
       }},
      {{"--serial-link", "t", "--activated-firmware", "6.01", "--dsp-update-ms", "250", "--refuse", "8520", "--refuse", "fin"},
       [](const SimOptions& o) {
         EXPECT_EQ(o.activatedFirmware, "6.01");
         EXPECT_EQ(o.dspUpdateMs, 250);
         // --refuse may repeat, and each value is kept in order, unlike the single-valued options,
         // where the last one wins.
         EXPECT_EQ(o.refused, (QStringList{"8520", "fin"}));
       }},
      {{"--serial-link",
        "t",
        "--seed",
        "18446744073709551615",
        "--drop-rate",
        "1",
        "--corrupt-rate",
        "0.25",
        "--nak-rate",
        "0",
        "--drop-ack-rate",
        "0.5",
        "--nak-first",
        "1000000000",
        "--corrupt-first-frames",
        "0",
        "--silent-after",
        "0",
        "--drop-first-replies",
        "3",
        "--corrupt-first-uploads",
        "2"},
       [](const SimOptions& o) {
         // 18446744073709551615 is 2^64 - 1, the largest seed; one more, or a minus sign, is
         // refused.
         EXPECT_EQ(o.faults.seed, ~std::uint64_t{0});
         // 1 and 0 are the two ends of the probability range; 1.5 and -0.1 are refused.
         EXPECT_EQ(o.faults.dropRate, 1.0);
         EXPECT_EQ(o.faults.corruptRate, 0.25);
         EXPECT_EQ(o.faults.nakRate, 0.0);
         EXPECT_EQ(o.faults.dropAckRate, 0.5);
         // 1000000000 is the largest --nak-first; 1000000001 is refused.
         EXPECT_EQ(o.faults.nakFirst, 1000000000);
         // 0 is accepted here, though the default is -1.
         EXPECT_EQ(o.faults.silentAfter, 0);
         EXPECT_EQ(o.faults.dropFirstReplies, 3);
         EXPECT_EQ(o.faults.corruptFirstUploads, 2);
       }},
      {{"--serial-link", "t", "--stall-upload-after", "1", "--stall-upload-ms", "600000", "--lose-link-after",
        "9223372036854775807", "--unplug-after", "10", "--reboot-after", "20", "--corrupt-stored-block", "1023",
        "--corrupt-stored-times", "5", "--fail-block-read", "0"},
       [](const SimOptions& o) {
         EXPECT_EQ(o.faults.stallUploadAfter, 1);
         EXPECT_EQ(o.faults.stallUploadMs, 600000);
         // 9223372036854775807 is INT64_MAX, so this count is read as a 64-bit value.
         EXPECT_EQ(o.faults.loseLinkAfter, INT64_MAX);
         EXPECT_EQ(o.faults.unplugAfter, 10);
         EXPECT_EQ(o.faults.rebootAfter, 20);
         // 1023 is the last flash block; 1024 is refused.
         EXPECT_EQ(o.faults.corruptStoredBlock, 1023);
         EXPECT_EQ(o.faults.corruptStoredTimes, 5);
         EXPECT_EQ(o.faults.failReadBlock, 0);
       }},
  };
  // ASSERT_EQ ends the whole test at the first case that does not parse, and prints the parser's
  // message.
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    SimOptions options;
    const ParseResult result = parse(c.arguments, options);
    ASSERT_EQ(result.action, ParseResult::Action::Run) << result.message.toStdString();
    c.check(options);
  }
}

// The first two cases show that a command line with neither link is refused with the same message,
// even when its other options are valid.
TEST(SimOptions, BadValuesAreRefusedWithTheirReason) {
  const ApiEnvironment noEnvironment{QByteArray()};
  // Each case has to fail with exactly this message. Together with the good cases they fix both
  // edges of each range, such as --reboot-ms 600000 passing and 600001 failing. A port name may be
  // at most 64 characters and may not contain ':'.
  const std::pair<QStringList, QString> cases[] = {
      {{}, "give --serial-link PATH, --midi [NAME] or both"},
      {{"--reboot-ms", "5"}, "give --serial-link PATH, --midi [NAME] or both"},
      {{"--serial-link", "t", "extra"}, "unexpected argument: extra"},
      {{"--serial-link", "t", "--no-such-option"}, "Unknown option 'no-such-option'."},
      {{"--serial-link", "t", "--firmware"}, "Missing value after '--firmware'."},
      {{"--serial-link", "t", "--verbose=1"}, "Unexpected value after '--verbose'."},
      {{"--midi="}, "--midi needs a port name when one is given"},
      {{"--midi=a:b"}, "--midi takes a name of at most 64 characters without ':'"},
      {{"--midi", QString(65, QLatin1Char('a'))}, "--midi takes a name of at most 64 characters without ':'"},
      {{"--midi", "--api", "coreaudio"}, "--api takes alsa or jack"},
      {{"--midi", "--reboot-ms", "soon"}, "--reboot-ms takes milliseconds"},
      {{"--serial-link", "t", "--reboot-ms", "600001"}, "--reboot-ms takes milliseconds"},
      {{"--serial-link", "t", "--baud", "1234"}, "--baud must be 57600 or 9600"},
      {{"--serial-link", "t", "--knob-every", "0"}, "--knob-every takes milliseconds (1 or more)"},
      {{"--serial-link", "t", "--sweep", "999"}, "--sweep takes a parameter number 1000..4095"},
      {{"--serial-link", "t", "--sweep", "1000", "--sweep-top", "256"}, "--sweep-top takes a value 1..255"},
      {{"--serial-link", "t", "--sweep", "1000", "--sweep-count", "0"}, "--sweep-count takes a count (1 or more)"},
      {{"--serial-link", "t", "--sweep-every", "5"}, "--sweep-every goes with --sweep"},
      {{"--serial-link", "t", "--ack-timeout", "600001"}, "--ack-timeout takes milliseconds (1 or more)"},
      {{"--serial-link", "t", "--firmware", "5"}, "--firmware takes a version such as 5.52"},
      {{"--serial-link", "t", "--activated-firmware", "5.x"}, "--activated-firmware takes a version such as 5.60"},
      {{"--serial-link", "t", "--owner", "a\tb"}, "--owner must not hold control characters"},
      {{"--serial-link", "t", "--fpga-date", "32132024"}, "--fpga-date takes a date as DDMMYYYY, e.g. 15032024"},
      {{"--serial-link", "t", "--fpga-date", "01002024"}, "--fpga-date takes a date as DDMMYYYY, e.g. 15032024"},
      {{"--serial-link", "t", "--serial-number", "4294967296"}, "--serial-number takes a decimal number"},
      {{"--serial-link", "t", "--scan-type", "4F"}, "--scan-type takes hex 50..53"},
      {{"--serial-link", "t", "--scan-version", "100"}, "--scan-version takes hex 00..FF"},
      {{"--serial-link", "t", "--dsp-version", "10000"}, "--dsp-version takes hex 0000..FFFF"},
      {{"--serial-link", "t", "--dsp-update-ms", "x"}, "--dsp-update-ms takes milliseconds"},
      {{"--serial-link", "t", "--refuse", "8520", "--refuse", "85-0"}, "--refuse takes a command name such as 8520"},
      {{"--serial-link", "t", "--refuse", "123456789"}, "--refuse takes a command name such as 8520"},
      {{"--serial-link", "t", "--seed", "-5"}, "--seed takes a decimal number"},
      {{"--serial-link", "t", "--seed", "18446744073709551616"}, "--seed takes a decimal number"},
      {{"--serial-link", "t", "--drop-rate", "1.5"}, "--drop-rate takes a probability 0..1"},
      {{"--serial-link", "t", "--corrupt-rate", "x"}, "--corrupt-rate takes a probability 0..1"},
      {{"--serial-link", "t", "--drop-ack-rate", "-0.1"}, "--drop-ack-rate takes a probability 0..1"},
      {{"--serial-link", "t", "--nak-first", "1000000001"}, "--nak-first takes a count"},
      {{"--serial-link", "t", "--corrupt-first-frames", "+1"}, "--corrupt-first-frames takes a count"},
      {{"--midi", "--drop-first-replies", "-1"}, "--drop-first-replies takes a count"},
      {{"--serial-link", "t", "--silent-after", "-1"}, "--silent-after takes a byte count"},
      {{"--serial-link", "t", "--stall-upload-after", "0"}, "--stall-upload-after takes a byte count (1 or more)"},
      {{"--serial-link", "t", "--stall-upload-ms", "100"}, "--stall-upload-ms goes with --stall-upload-after"},
      {{"--serial-link", "t", "--stall-upload-after", "10", "--stall-upload-ms", "0"},
       "--stall-upload-ms takes milliseconds (1 or more)"},
      {{"--serial-link", "t", "--lose-link-after", "0"}, "--lose-link-after takes a byte count (1 or more)"},
      {{"--serial-link", "t", "--unplug-after", "0"}, "--unplug-after takes a byte count (1 or more)"},
      {{"--serial-link", "t", "--reboot-after", "x"}, "--reboot-after takes a byte count (1 or more)"},
      {{"--serial-link", "t", "--corrupt-stored-block", "1024"}, "--corrupt-stored-block takes a flash block 0..1023"},
      {{"--serial-link", "t", "--corrupt-stored-times", "2"}, "--corrupt-stored-times goes with --corrupt-stored-block"},
      {{"--serial-link", "t", "--corrupt-stored-block", "3", "--corrupt-stored-times", "0"},
       "--corrupt-stored-times takes a count (1 or more)"},
      {{"--serial-link", "t", "--fail-block-read", "1024"}, "--fail-block-read takes a flash block 0..1023"},
  };
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    SimOptions options;
    const ParseResult result = parse(arguments, options);
    // This is EXPECT rather than ASSERT, so each case that parses when it should not is reported
    // and the loop goes on.
    EXPECT_EQ(result.action, ParseResult::Action::Fail);
    EXPECT_EQ(result.message, message);
  }
}

// An unknown value in the variable gives the automatic API rather than a failure, unlike --api
// coreaudio, and the case of the value does not matter.
TEST(SimOptions, TheEnvironmentPicksTheMidiServiceUnlessApiIsGiven) {
  const std::tuple<QByteArray, QStringList, MidiApi> cases[] = {
      {"jack", {}, MidiApi::Jack},
      {"ALSA", {}, MidiApi::Alsa},
      {"coreaudio", {}, MidiApi::Automatic},
      {"jack", {"--api", "alsa"}, MidiApi::Alsa},
  };
  for (const auto& [environment, arguments, api] : cases) {
    SCOPED_TRACE((environment + " " + arguments.join(' ').toUtf8()).toStdString());
    // It is scoped to one iteration, so each case starts from the variable as the test found it.
    const ApiEnvironment set(environment);
    SimOptions options;
    // --midi is added because a command line with no link is refused.
    ASSERT_EQ(parse(QStringList{"--midi"} + arguments, options).action, ParseResult::Action::Run);
    EXPECT_EQ(options.midi.api, api);
  }
}

TEST(SimOptions, HelpListsEveryOptionWithItsValueName) {
  SimOptions options;
  const ParseResult result = parse({"--help"}, options);
  ASSERT_EQ(result.action, ParseResult::Action::ShowHelp);
  // The trailing space checks that --verbose and --no-shadow show no value name. The last check
  // uses simplified(), so the wrapped description compares as one line.
  for (const char* entry : {"--serial-link <PATH>", "--midi <NAME>", "--verbose ", "--no-shadow ", "--fpga-date <DDMMYYYY>",
                            "--corrupt-stored-times <K>", "--fail-block-read <N>", "-h, --help"})
    EXPECT_TRUE(result.message.contains(QLatin1String(entry))) << entry;
  // Help lines are wrapped; their words stay as written.
  EXPECT_TRUE(result.message.simplified().contains(
      "--corrupt-stored-times <K> How many stores to --corrupt-stored-block are spoilt (default 1)."));
}

}  // namespace
}  // namespace zarvox::sim
