// Command lines and their replies, byte for byte.
#include "tests/sim/sim_link.h"

#include <gtest/gtest.h>

namespace zarvox::test {
namespace {

// A reply ends with CR LF and then the prompt, which has no line ending of its own.
QByteArray replyLine(const QByteArray& text) { return text + "\r\n>"; }

// Three CRs in one write get three prompts with nothing between them.
TEST(SimText, EmptyLineIsAnsweredWithThePromptAlone) {
  SimLink link;
  ASSERT_TRUE(link.ready());
  link.term.write("\r");
  EXPECT_EQ(link.term.readThenQuiet(1), ">");
  link.term.write("\r\r\r");
  EXPECT_EQ(link.term.readThenQuiet(3), ">>>");
}

// Each query goes to a simulator started with defaults and to one whose options change the board
// identity, and both replies are compared byte for byte.
TEST(SimText, BoardQueriesAnswerFromTheBoardIdentity) {
  struct Case {
    QByteArray command;
    QByteArray byDefault;
    QByteArray withOptions;
  };
  // An empty withOptions marks a query that the customized board must refuse with an ERR line.
  const Case cases[] = {
      {"254?", "5.52 Zarvox.5", "6.01 Zarvox.5"},
      {"9990?", "[OWNER: Studio]", "[OWNER: Big Hall]"},
      {"1511?", "165", "165"},
      {"3?", "352526372", "17965091"},  // 0x15032024, 0x01122023
      {"242?", "12345", "777"},
      {"8529?", "1", ""},  // without shadow flash: an ERR line, checked below
      {"8500?", "80", "83"},
      {"8501?", "18", "42"},
      {"9940?", "0", "1"},
      {"8204?", "274", "2571"},  // 0x0112, 0x0A0B
  };
  SimLink plain;
  // The hex options come back in decimal: --dsp-version 0A0B answers 2571.
  SimLink custom({"--firmware", "6.01", "--owner", "Big Hall", "--fpga-date", "01122023", "--serial-number", "777", "--no-shadow",
                  "--scan-type", "53", "--scan-version", "2A", "--finalized", "--dsp-version", "0A0B"});
  ASSERT_TRUE(plain.ready());
  ASSERT_TRUE(custom.ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.toStdString());
    EXPECT_EQ(plain.term.command(c.command), replyLine(c.byDefault));
    const QByteArray customReply = custom.term.command(c.command);
    if (c.withOptions.isEmpty()) {
      EXPECT_TRUE(customReply.startsWith("ERR")) << customReply.toStdString();
      EXPECT_TRUE(customReply.endsWith("\r\n>"));
    } else {
      EXPECT_EQ(customReply, replyLine(c.withOptions));
    }
  }
}

TEST(SimText, SetRepliesWithTheStoredValueAndReadsBack) {
  struct Case {
    QByteArray set;
    QByteArray reply;
    QByteArray read;
  };
  // Leading zeros and spaces around = are accepted, and the reply is the stored value, so 2000=007
  // answers 7.
  const Case cases[] = {
      {"1000=7", "7", "1000?"},
      {"0=0", "0", "0?"},
      {"4095=255", "255", "4095?"},
      {"1511=42", "42", "1511?"},
      {"2000=007", "7", "2000?"},
      {"1001 = 3", "3", "1001?"},
      // The program's switches around a full read and at close: 0 or 1, read back.
      {"9900=1", "1", "9900?"},
      {"9901=1", "1", "9901?"},
      {"9903=1", "1", "9903?"},
      {"9903=0", "0", "9903?"},
      {"9900=0", "0", "9900?"},
  };
  SimLink link;
  ASSERT_TRUE(link.ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set.toStdString());
    // Each set is checked twice, once by its own reply and once by reading it back.
    EXPECT_EQ(link.term.command(c.set), replyLine(c.reply));
    EXPECT_EQ(link.term.command(c.read), replyLine(c.reply));
  }
}

TEST(SimText, BadCommandsGetOneErrLineAndChangeNothing) {
  // The list covers values past 255, negative, missing or not numeric, numbers past 4095 or past
  // any int, lines with no = or ?, trailing text, and the 0-or-1 switches given 2 or no value.
  const QByteArray commands[] = {"1000=256",  "1000=-1",   "1000=x", "1000=", "4096?",  "4096=1", "99999999999999999999?",
                                 "foo",       "garbage!!", "1000",   "?",     "=5",     "254=1",  "8702?",
                                 "8702=8192", "8701=1",    "1000?x", "XYZ=1", "9900=2", "9901=x", "9903="};
  SimLink link;
  ASSERT_TRUE(link.ready());
  for (const QByteArray& command : commands) {
    SCOPED_TRACE(command.toStdString());
    const QByteArray reply = link.term.command(command);
    EXPECT_TRUE(reply.contains("ERR")) << reply.toStdString();
    EXPECT_TRUE(reply.endsWith("\r\n>"));
    // Exactly one CR LF means the ERR text and the prompt, with no extra lines.
    EXPECT_EQ(reply.count("\r\n"), 1);
  }
  // Nothing arrives late, and #1000 still reads 8, as it does on a fresh link, so no bad set
  // stored anything.
  EXPECT_EQ(link.term.readFor(100), "");
  EXPECT_EQ(link.term.command("1000?"), replyLine("8"));
}

TEST(SimText, LineFeedsAndControlBytesInTextAreIgnored) {
  SimLink link;
  ASSERT_TRUE(link.ready());
  // A program ending lines in CR LF, and line noise inside a command.
  link.term.write(
      "\n10\x01"
      "00?\r\n");
  // The LF and the 0x01 inside the number are dropped, so the line reads as 1000?.
  EXPECT_EQ(link.term.readUntil(">"), replyLine("8"));
  link.term.write(
      "\x06"
      "254\x7?\r");
  // The 0x06 at the line start and the 0x07 inside the number are both skipped as text.
  EXPECT_EQ(link.term.readUntil(">"), replyLine("5.52 Zarvox.5"));
  // Neither control byte drew a reply of its own.
  EXPECT_EQ(link.term.readFor(100), "");
}

TEST(SimText, OverlongLineIsRefusedAndTheNextOneWorks) {
  SimLink link;
  ASSERT_TRUE(link.ready());
  // The line is 1000 digits and then ?, and only the start of the reply is checked for ERR.
  const QByteArray reply = link.term.command(QByteArray(1000, '1') + "?");
  EXPECT_TRUE(reply.startsWith("ERR")) << reply.toStdString();
  // The refused line leaves nothing behind to spoil the next command.
  EXPECT_EQ(link.term.command("1511?"), replyLine("165"));
}

}  // namespace
}  // namespace zarvox::test
