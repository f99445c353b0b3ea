// Every SysEx message byte for byte, and the reply parser's rules.
#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "link/sysex/sysex_messages.h"
#include "tests/link/link_fixture.h"

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// The builders return their message as hex text, which this turns back into bytes so that
// comparisons are byte for byte.
QByteArray bytesOf(const QString& hex) { return QByteArray::fromHex(hex.toLatin1()); }
// fromHex skips the spaces that separate the expected bytes.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

}  // namespace

TEST(SysExBuilders, BytesAreExact) {
  struct Case {
    const char* name;
    QString built;
    const char* expected;
  };
  // Numbers go out as two 7-bit bytes, high first: 1511 = 11 * 128 + 103 gives 0B 67, 254 = 1 *
  // 128 + 126 gives 01 7E, 800 gives 06 20 and 4096 gives 20 00. A query whose text before "?" is
  // no number goes out as 0, and commands with "=" travel as their ASCII bytes ended by 00.
  const Case cases[] = {
      {"ping", sysex::ping(), "F0 00 20 04 33 01 F7"},
      {"command with =", sysex::cmdString("WEN=1"), "F0 00 20 04 33 03 57 45 4E 3D 31 00 F7"},
      {"query 1511?", sysex::cmdString("1511?"), "F0 00 20 04 33 17 0B 67 F7"},
      {"query 254?", sysex::cmdString("254?"), "F0 00 20 04 33 17 01 7E F7"},
      {"query not a number", sysex::cmdString("ABC?"), "F0 00 20 04 33 17 00 00 F7"},
      {"quotes travel as 22", sysex::cmdString("USR=\"A\""), "F0 00 20 04 33 03 55 53 52 3D 22 41 22 00 F7"},
      {"set value", sysex::setValue(1000, 64), "F0 00 20 04 33 07 07 68 00 40 F7"},
      {"request group", sysex::requestGroup(1000, 16), "F0 00 20 04 33 09 07 68 00 10 F7"},
      {"param text", sysex::requestParamText(254), "F0 00 20 04 33 17 01 7E F7"},
      {"flash block", sysex::requestBlock(800, 512), "F0 00 20 04 33 1A 06 20 04 00 F7"},
      {"eeprom", sysex::requestEeprom(4096), "F0 00 20 04 33 1C 00 00 20 00 F7"},
      {"write block", sysex::writeBlock(992, 4096), "F0 00 20 04 33 21 07 60 20 00 F7"},
  };
  // Both sides pass through toHex(' ').toUpper(), so a failure prints two readable hex strings.
  for (const auto& c : cases) EXPECT_EQ(bytesOf(c.built).toHex(' ').toUpper(), hex(c.expected).toHex(' ').toUpper()) << c.name;
}

TEST(SysExBuilders, Encode14KeepsFourteenBits) {
  // The extremes were signed overflows before (value * 2); UBSan in the test build sees them.
  const std::pair<int, const char*> cases[] = {{1000, "07 68"},      {16384, "00 00"},     {-1, "7F 7F"},
                                               {127, "00 7F"},       {128, "01 00"},       {1500000000, "5E 00"},
                                               {INT32_MAX, "7F 7F"}, {INT32_MIN, "00 00"}, {-8192, "40 00"}};
  // Only the low 14 bits survive: 16384 wraps to 00 00, 1500000000 leaves 12032 = 94 * 128, so 5E
  // 00, and -8192 leaves 0x2000, so 40 00; INT32_MAX gives all ones and INT32_MIN gives all zeros.
  for (const auto& [value, expected] : cases) EXPECT_EQ(Encode14(value), expected) << value;
}

TEST(SysExBuilders, QueriesPastFourteenBitsAreRefusedWithTheirNumberAndNotSent) {
  struct Case {
    const char* command;
    bool refused;
  };
  // 16383 is the largest query number let through; 16384, negatives and a number too large for any
  // integer are refused, while commands that are no numeric query pass.
  const Case cases[] = {
      {"254?", false},  {"16383?", false}, {"0?", false},
      {"WEN=1", false}, {"ver?", false},   {"1500000000?", true},
      {"16384?", true}, {"-1?", true},     {"99999999999999999999?", true},
  };
  // The send needs MidiOpen; it is cleared again at the end because linkState is shared by every
  // test.
  linkState().MidiOpen = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    LogCapture log;
    // Raising the flag first shows whether anything went out: a send clears it, a refusal leaves
    // it up.
    linkState().SysExReplyArrived = true;
    const QString problem = sysex::cmdStringProblem(QString::fromLatin1(c.command));
    EXPECT_EQ(!problem.isEmpty(), c.refused);
    EXPECT_EQ(SysExCmdString(QString::fromLatin1(c.command)), !c.refused);
    // A refused query clears no reply flag: nothing went out.
    EXPECT_EQ(linkState().SysExReplyArrived.load(), c.refused);
    if (c.refused) {
      // chopped(1) drops the "?", so the number as written, such as "-1", must appear in the
      // returned problem and open the single logged error line.
      const QString number = QString::fromLatin1(c.command).chopped(1);
      EXPECT_TRUE(problem.contains(QStringLiteral("parameter number ") + number)) << problem.toStdString();
      ASSERT_EQ(log.lines.size(), 1);
      EXPECT_TRUE(log.lines[0].startsWith("### ERROR: parameter number " + number));
    }
  }
  QString reply = QStringLiteral("old");
  // SendCmd on a refused query returns false and empties the caller's reply instead of leaving
  // "old".
  EXPECT_FALSE(SendCmd(QStringLiteral("1500000000?"), 50, reply));
  EXPECT_TRUE(reply.isEmpty());
  linkState().MidiOpen = false;
}

TEST(SysExBuilders, SendBlockPacksSevenBitsWithTheTopBitsAfterEachGroup) {
  uint8_t data[32] = {};
  data[0] = 0x81;
  data[31] = 0x80;
  // The 32 bytes go in groups of seven low-7-bit bytes, each followed by a byte of their top bits;
  // data[0] = 0x81 gives 01 in the first group and 0x40 in its top-bits byte. The last group holds
  // 4 bytes, and data[31] = 0x80 gives 00 with 0x01 in that group's top-bits byte, so the group's
  // last byte always takes bit 0.
  EXPECT_EQ(bytesOf(sysex::sendBlock(data, 3)),
            hex("F0 00 20 04 33 20 03 01 00 00 00 00 00 00 40" + QByteArray(" 00").repeated(24) + " 00 00 00 00 01 42 F7"));
  // 46 bytes: the header and command byte (6), the number byte, four groups of 8, a last group of
  // 5, a check byte and F7.
  EXPECT_EQ(bytesOf(sysex::sendBlock(data, 3)).size(), 46);

  for (int i = 0; i < 32; ++i) data[i] = uint8_t(i);
  // Byte 44 is the check byte just before F7; with data 0..31 and number 0 it is 0x70.
  EXPECT_EQ(uint8_t(bytesOf(sysex::sendBlock(data, 0)).at(44)), 0x70);

  std::fill(std::begin(data), std::end(data), 0xFF);
  const QByteArray ff = bytesOf(sysex::sendBlock(data, 127));
  // All-ones data packs each full group as eight 7F bytes, and the 4-byte last group's top-bits
  // byte has only four bits set, 0F.
  EXPECT_EQ(ff.mid(7, 8), QByteArray(8, '\x7F'));
  EXPECT_EQ(ff.mid(39, 5), hex("7F 7F 7F 7F 0F"));
  EXPECT_EQ(uint8_t(ff.at(44)), 0x6B);
}

TEST(SysExBuilders, NothingIsSentWhileMidiIsClosedAndCountZeroSendsNothing) {
  linkState().MidiOpen = false;
  linkState().SysExReplyArrived = true;
  SysExRequestGroup(1000, 16);
  EXPECT_TRUE(linkState().SysExReplyArrived);  // the builder did nothing, not even clear the flag
  linkState().MidiOpen = true;
  // A count of zero sends nothing even on an open link, while a count of 1 sends and clears the
  // flag.
  SysExRequestGroup(1000, 0);
  EXPECT_TRUE(linkState().SysExReplyArrived);
  SysExRequestGroup(1000, 1);
  EXPECT_FALSE(linkState().SysExReplyArrived);
  linkState().MidiOpen = false;
}

// SetUp fills the receive buffer with 0xEE so any byte the parser writes stands out, and parse()
// clears the flag before each message, so its result tells whether that message alone counted as a
// reply.
class SysExParserTest : public ::testing::Test {
protected:
  void SetUp() override {
    linkState().SysExReplyArrived = false;
    linkState().BlockReceiveBuffer.fill(0xEE);
  }
  bool parse(const QByteArray& m) {
    linkState().SysExReplyArrived = false;
    ParseSysExReply(0, m);
    return linkState().SysExReplyArrived;
  }
  LogCapture log;
  ValueCapture values;
};

TEST_F(SysExParserTest, StatusRepliesLogTheirFaultBits) {
  const std::pair<const char*, QString> cases[] = {
      {"09", "# Status (SysEx): <9> [ CmdErr FlashErr ]"},
      {"03", "# Status (SysEx): <1> [ CmdErr SDcardErr ]"},
      {"40", ""},
      {"06", ""},
      {"00", ""},
      {"7F", "# Status (SysEx): <57> [ CmdErr SDcardErr NotFinalized FlashErr ConfErr UpdateErr ]"},
  };
  for (const auto& [status, line] : cases) {
    log.lines.clear();
    // Every status message raises the reply flag, whether it logs or not.
    EXPECT_TRUE(parse(hex("F0 00 20 04 33 02") + hex(status) + hex("F7"))) << status;
    EXPECT_EQ(log.lines, line.isEmpty() ? QStringList{} : QStringList{line}) << status;
  }
}

TEST_F(SysExParserTest, ValuesArriveThroughTheHook) {
  // 07 68 is parameter 1000 and 00 40 is the value 64.
  EXPECT_TRUE(parse(hex("F0 00 20 04 33 06 07 68 00 40 F7")));
  EXPECT_EQ(values.values, (std::vector<std::pair<int, int>>{{1000, 64}}));

  values.values.clear();
  QByteArray group = hex("F0 00 20 04 33 0A 07 68");
  // 130 values of two bytes each, k >> 7 then k & 0x7F; only kMaxGroupValues are delivered,
  // numbered on from the start parameter, and the last pair being (1121, 121) means 122 of them
  // arrive.
  for (int k = 0; k < 130; ++k) group += char(k >> 7) + QByteArray(1, char(k & 0x7F));
  EXPECT_TRUE(parse(group + hex("F7")));
  ASSERT_EQ(values.values.size(), size_t(kMaxGroupValues));
  EXPECT_EQ(values.values.back(), std::make_pair(1000 + 121, 121));

  values.values.clear();
  // After the values 1 and 2 a lone 00 is half a value and is dropped.
  EXPECT_TRUE(parse(hex("F0 00 20 04 33 0A 07 68 00 01 00 02 00 F7")));  // a half value at the end
  EXPECT_EQ(values.values, (std::vector<std::pair<int, int>>{{1000, 1}, {1001, 2}}));
}

TEST_F(SysExParserTest, ParameterTextDropsControlCharacters) {
  EXPECT_TRUE(parse(hex("F0 00 20 04 33 18") + "OK\r" + hex("F7")));
  EXPECT_EQ(linkState().sysExReplyText(), "OK");
  // Without F7 the text runs to the end of the message.
  EXPECT_TRUE(parse(hex("F0 00 20 04 33 18") + "5.52 Zarvox.5"));  // no F7: up to the end
  EXPECT_EQ(linkState().sysExReplyText(), "5.52 Zarvox.5");
}

TEST_F(SysExParserTest, BlockDataIsUnpackedAndStaysInsideTheBuffer) {
  // 00 07 is a count of 7, and the top-bits byte 0x41 puts bit 7 back on the first and the seventh
  // byte, giving 81 and FF; index 7 stays 0xEE.
  EXPECT_TRUE(parse(hex("F0 00 20 04 33 1B 00 00 00 07 01 00 00 00 00 00 7F 41 F7")));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(linkState().BlockReceiveBuffer.data()), 8), hex("81 00 00 00 00 00 FF EE"));

  // count 4096 fills 0..4095 and the last group's filler up to 4099.
  QByteArray big = hex("F0 00 20 04 33 1D 00 00 20 00");
  // Seven 0x55 bytes with top bits 0x7F unpack to 0xD5 each; 586 groups carry 586 * 7 = 4102
  // bytes, so 4101 is written and 4102 is not.
  for (int g = 0; g < 586; ++g) big += QByteArray(7, '\x55') + char(0x7F);
  EXPECT_TRUE(parse(big + hex("F7")));
  const auto& buf = linkState().BlockReceiveBuffer;
  EXPECT_EQ(buf[0], 0xD5);
  EXPECT_EQ(buf[4095], 0xD5);
  EXPECT_EQ(buf[4101], 0xD5);
  EXPECT_EQ(buf[4102], 0xEE);

  // A count larger than the buffer never writes past its end.
  QByteArray huge = hex("F0 00 20 04 33 1B 00 00 7F 7F");
  // 7F 7F is a count of 16383, and 1300 groups carry 9100 bytes; byte 8192 still receives data,
  // and the parse must end without writing outside the buffer.
  for (int g = 0; g < 1300; ++g) huge += QByteArray(7, '\x01') + char(0);
  EXPECT_TRUE(parse(huge + hex("F7")));
  EXPECT_EQ(buf[8192], 0x01);
}

TEST_F(SysExParserTest, ForeignShortAndUnknownMessagesChangeNothing) {
  const char* cases[] = {
      "F0 00 20 04 33 02 F7",           // 7 bytes
      "F0 00 20 05 33 02 09 F7",        // another maker
      "F0 7E 7F 06 01 F7 00 00",        // universal
      "F0 00 20 04 33 55 01 02 F7",     // unknown command
      "F0 00 20 04 33 06 07 68 F7 00",  // event too short for its value
      "90 40 7F 00 00 00 00 00",
  };
  // Each case fails for its own reason noted beside it, and none may raise the flag, deliver a
  // value or log.
  for (const char* c : cases) EXPECT_FALSE(parse(hex(c))) << c;
  EXPECT_TRUE(values.values.empty());
  EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(SysExParserTest, RandomBytesNeverEscapeTheBufferAndRaiseTheFlagOnlyForReplies) {
  // A fixed seed makes the 20000 messages the same on every run.
  std::mt19937 rng(20261216);
  const QByteArray maker = hex("F0 00 20 04 33");
  const uint8_t commands[] = {0x02, 0x06, 0x0A, 0x18, 0x1B, 0x1D, 0x01, 0x09, 0x7F, 0xF7};
  for (int i = 0; i < 20000; ++i) {
    // Seven in eight start with the maker header, and half get a command byte that may be a reply
    // command, another one or a bare F7.
    QByteArray m = (rng() % 8 ? maker : QByteArray());
    if (rng() % 2) m += char(commands[rng() % std::size(commands)]);
    // Every 50th message may be up to 9500 bytes, longer than any block reply; the rest stay under
    // 40.
    const int len = int(rng() % (i % 50 == 0 ? 9500 : 40));
    // Two in three bytes are 7-bit, the rest may carry a top bit.
    for (int k = 0; k < len; ++k) m += char(rng() % 3 ? rng() % 0x80 : rng() % 0x100);
    const bool raised = parse(m);
    // The flag may rise only for a message of at least 8 bytes with the header and a reply command
    // at index 5; the reverse is not checked, since a recognised but malformed message may still
    // be refused.
    const bool recognised = m.size() >= 8 && m.startsWith(maker) && QByteArray::fromHex("02060A181B1D").contains(m[5]);
    if (raised) {
      EXPECT_TRUE(recognised) << m.toHex(' ').left(60).toStdString();
    }
  }
}

// A time-out no wait that works comes near: a wait that ends before it ended on its event.
constexpr int kNeverMs = 120000;

class SysExWaitTest : public SysExParserTest {
protected:
  void SetUp() override {
    SysExParserTest::SetUp();
    // Waits end once MidiOpen is false, so every wait test opens it first and closes it
    // afterwards.
    linkState().MidiOpen = true;
  }
  void TearDown() override { linkState().MidiOpen = false; }
};

TEST_F(SysExWaitTest, ReplyFromTheReceiveThreadEndsTheWaitWithItsValuesDelivered) {
  QByteArray group = hex("F0 00 20 04 33 0A 07 68");
  for (int k = 0; k < 64; ++k) group += QByteArray(1, '\0') + char(k);
  // A second thread plays the MIDI receive thread, parsing the reply 50 ms in while the main
  // thread waits.
  std::thread midi([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ParseSysExReply(0, group + hex("F7"));
  });
  // Ended by the reply, not by its time-out (set far beyond any machine's delay).
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(WaitSysExReply(kNeverMs, true));
  EXPECT_LT(t.elapsed(), kNeverMs);
  // All 64 values are already delivered when the wait returns, so the wait ends only after the
  // parser has handed on every value.
  EXPECT_EQ(values.values.size(), 64u);  // all of them, before the wait returned
  midi.join();
  EXPECT_FALSE(log.has("### WARNING: SysEx Response Timeout!"));
}

TEST_F(SysExWaitTest, ReplyThatCameFirstEndsTheWaitAtOnce) {
  // The reply is parsed before the wait begins; the flag left raised makes the wait return at once
  // instead of waiting for a newer reply.
  ParseSysExReply(0, hex("F0 00 20 04 33 02 00 F7"));
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(WaitSysExReply(kNeverMs, true));
  EXPECT_LT(t.elapsed(), kNeverMs);
}

TEST_F(SysExWaitTest, NoReplyRunsOutTheTimeAndWarnsWhenAsked) {
  QElapsedTimer t;
  t.start();
  // The second argument chooses whether running out logs the warning: false stays silent, true
  // logs it.
  EXPECT_FALSE(WaitSysExReply(150, false));
  EXPECT_GE(t.elapsed(), 150);
  EXPECT_FALSE(log.has("### WARNING: SysEx Response Timeout!"));
  EXPECT_FALSE(WaitSysExReply(50, true));
  EXPECT_TRUE(log.has("### WARNING: SysEx Response Timeout!"));
}

TEST_F(SysExWaitTest, LostLinkEndsTheWait) {
  // The timer fires on this thread's event loop, so the wait can only end early if it runs that
  // loop while waiting; WakeSysExWaits then ends it because MidiOpen is false.
  QTimer::singleShot(50, [] {
    linkState().MidiOpen = false;
    WakeSysExWaits();
  });
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(WaitSysExReply(kNeverMs, false));
  EXPECT_LT(t.elapsed(), kNeverMs);
}

// Text replies carry no number: one that comes after its wait ran out must not pass for the
// next request's reply (on a busy machine that shifted a voice backup by one parameter),
// and one that never comes costs the next request one wait, not its reply.
TEST_F(SysExWaitTest, AReplyThatComesTooLateIsNotTakenForTheNextOnes) {
  // A parameter text reply carries no parameter number, so only its timing ties it to a request.
  const auto text = [](const char* t) { return hex("F0 00 20 04 33 18") + QByteArray(t) + hex("F7"); };
  std::atomic<int> waitsOver{0};
  std::thread module([&] {
    // Blocks until the main thread has marked the given number of waits as over, then sleeps the
    // given time.
    const auto after = [&](int waits, int ms) {
      while (waitsOver.load() < waits) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    after(1, 50);
    // "11" comes 50 ms after the first wait ran out at 300 ms, while the second query waits; it
    // must be discarded, leaving "22" a further 100 ms on.
    ParseSysExReply(0, text("11"));  // the first query's, late
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ParseSysExReply(0, text("22"));
    // The third query's never comes; the fourth's comes after its request, which goes out
    // once the wait for the third's ran out (at most the longest stretch of a wait, 2 s).
    after(2, 2500);
    ParseSysExReply(0, text("44"));
  });
  QString reply;
  // No reply arrives within 300 ms, so the first query fails.
  EXPECT_FALSE(QueryParam(1000, 300, reply));
  waitsOver = 1;
  EXPECT_TRUE(QueryParam(1001, 2000, reply));
  EXPECT_EQ(reply, "22");
  // The third query gets nothing within 100 ms.
  EXPECT_FALSE(QueryParam(1003, 100, reply));
  waitsOver = 2;
  // 5000 ms covers the 2500 ms delay, and the reply must be "44", nothing left over from the third
  // query.
  EXPECT_TRUE(QueryParam(1004, 5000, reply));
  EXPECT_EQ(reply, "44");
  module.join();
}
