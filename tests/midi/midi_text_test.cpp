// The pure rules of the MIDI port layer: hex texts, port names, the choice of service.
#include "link/midi/midi_hex_text.h"
#include "link/midi/midi_service.h"

#include <gtest/gtest.h>

using namespace zarvox;

// Any character other than hex or a space counts as the digit 0, so "GF" gives 0F and ":0" gives
// 00; spaces are skipped anywhere, even inside a byte.
TEST(HexTextToStream, TurnsHexTextIntoBytes) {
  const struct {
    const char* text;
    QByteArray bytes;
  } cases[] = {
      {"f0 00 20 04 33 01 f7", QByteArray::fromHex("F00020043301F7")},
      {"F0002004GF", QByteArray::fromHex("F00020040F")},
      {"  F0 0020  04 0f f7 ", QByteArray::fromHex("F00020040FF7")},
      {"F0:0020043", QByteArray::fromHex("F000020043")},
  };
  for (const auto& c : cases) {
    // The stream starts with other bytes, and the expected result shows they are replaced, not
    // appended to.
    QByteArray stream("left over from before");
    HexTextToStream(QString::fromLatin1(c.text), stream);
    EXPECT_EQ(stream.toHex(' '), c.bytes.toHex(' ')) << c.text;
  }
}

// An odd count of digits is "corrupted"; four bytes or fewer (none at all, too) is "too short",
// while the five-byte "F0:0020043" above passes.
TEST(HexTextToStream, RefusesOddAndShortTexts) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"F00020043", "SysEx string corrupted"},
      {"F0 00 20 04 3", "SysEx string corrupted"},
      {"F0002004", "SysEx string too short"},
      {"", "SysEx string too short"},
  };
  for (const auto& c : cases) {
    QByteArray stream("kept");
    try {
      HexTextToStream(QString::fromLatin1(c.text), stream);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const SysExTextError& e) {
      EXPECT_STREQ(e.what(), c.error) << c.text;
    }
    // The stream is unchanged after an error, so nothing is written before the text has been
    // checked.
    EXPECT_EQ(stream, "kept") << c.text;
  }
}

// ALSA names lose a trailing "client:port" number pair; JACK names are kept whole, even one that
// ends in "20:0".
TEST(MidiPortNames, AlsaNumbersAreDroppedJackNamesKept) {
  const struct {
    RtMidi::Api api;
    const char* raw;
    const char* stable;
  } cases[] = {
      {RtMidi::LINUX_ALSA, "Zarvox MIDI:Zarvox MIDI 1 128:0", "Zarvox MIDI:Zarvox MIDI 1"},
      {RtMidi::LINUX_ALSA, "Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
      {RtMidi::LINUX_ALSA, "Synth:Port 3", "Synth:Port 3"},
      {RtMidi::UNIX_JACK, "ztest-src:src", "ztest-src:src"},
      {RtMidi::UNIX_JACK, "a2j:Zarvox MIDI 20:0", "a2j:Zarvox MIDI 20:0"},
  };
  for (const auto& c : cases) EXPECT_EQ(stableMidiPortName(c.raw, c.api), QString::fromLatin1(c.stable)) << c.raw;
}

// Own clients are "zarvox5" itself or "zarvox5-" followed by digits, with or without ALSA's number
// pair; "-sim", "zarvox50", a bare "-" or the name after the colon do not count.
TEST(MidiPortNames, OnlyThisProgramsOwnClientsAreHidden) {
  const struct {
    const char* raw;
    bool own;
  } cases[] = {
      {"zarvox5:in", true},   {"zarvox5-01:out", true}, {"zarvox5-12:in 129:0", true}, {"zarvox5-sim:out", false},
      {"zarvox50:in", false}, {"zarvox5-:in", false},   {"ztest:zarvox5", false},      {"Zarvox MIDI:Zarvox MIDI 1 20:0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isOwnMidiPort(c.raw), c.own) << c.raw;
}

// The text is trimmed and read in any case; anything else, empty included, means Automatic.
TEST(MidiApiChoice, ReadsAlsaAndJackInAnyCase) {
  EXPECT_EQ(midiApiChoiceFromText(QStringLiteral("JACK")), MidiApiChoice::Jack);
  EXPECT_EQ(midiApiChoiceFromText(QStringLiteral(" alsa ")), MidiApiChoice::Alsa);
  EXPECT_EQ(midiApiChoiceFromText(QStringLiteral("something else")), MidiApiChoice::Automatic);
  EXPECT_EQ(midiApiChoiceFromText(QString()), MidiApiChoice::Automatic);
}
