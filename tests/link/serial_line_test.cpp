// Command lines, replies and the prompt sync on an in-memory cable.
#include "link/base/link_state.h"
#include "link/base/wait.h"
#include "link/serial/serial_line.h"
#include "tests/link/link_fixture.h"

#include <QElapsedTimer>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// One row of the reply table: the bytes the in-memory chip queues once the command is written,
// what SendLineAwaitPrompt must return, what LastSerialReply must then hold, and the bytes that
// must still wait unread in the chip afterwards.
struct ReplyCase {
  const char* name;
  QByteArray reply;
  bool result;
  QString lastReply;
  QByteArray leftInQueue;
};

}  // namespace

class SerialLineTest : public MemoryLinkTest {};

TEST_F(SerialLineTest, ReplyIsTheLastLineBeforeThePrompt) {
  // Worked cases: in "12\rERR 3\r>" each CR ends a line, so the last complete line before the
  // prompt is "ERR 3"; "OK>" has no line end, so the call succeeds with an empty reply; in
  // "O\x01K\x7f\r>" the byte 0x01 is dropped while 0x7F stays in the text.
  const std::vector<ReplyCase> cases = {
      {"line then CR LF", "OK\r\n>", true, "OK", ""},
      {"last line wins", "12\rERR 3\r>", true, "ERR 3", ""},
      {"no line end", "OK>", true, "", ""},
      {"bytes behind the prompt stay", "OK\r>X", true, "OK", "X"},
      {"LF alone ends a line", "A\nB\n>", true, "B", ""},
      {"control bytes never enter the text", "O\x01K\x7f\r>", true, "OK\x7f", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The responder runs when the command is written, so each case's reply is queued only after
    // the line went out; it captures c by reference, so every pass queues its own row.
    chip->setResponder([&](MemoryChip& m, const QByteArray&) { m.queue(c.reply); });
    // A stale value shows that every call overwrites LastSerialReply, with the empty string in the
    // "no line end" case too.
    linkState().LastSerialReply = "stale";
    EXPECT_EQ(SendLineAwaitPrompt("254?", 200), c.result);
    EXPECT_EQ(linkState().LastSerialReply, c.lastReply);
    EXPECT_EQ(chip->remaining(), c.leftInQueue);
    // Bytes left behind the prompt, such as the "X" case's, are drained so they cannot open the
    // next case's reply.
    while (chip->waitingNow() > 0) {
      uint8_t b;
      chip->read(b);
    }
  }
  // No case may end by the prompt timeout, since each queues its prompt at once.
  EXPECT_FALSE(log.lines.contains("### ERROR: Termination Timeout!"));
}

TEST_F(SerialLineTest, CommandIsSentAsOneLineEndedByCR) {
  chip->setResponder([](MemoryChip& m, const QByteArray&) { m.queue(">"); });
  EXPECT_TRUE(SendLineAwaitPrompt(QString::fromUtf8("USR=Zoë"), 200));
  // The letter "ë" left as the single Latin-1 byte 0xEB rather than as two UTF-8 bytes, and the
  // line ends with one CR and no LF.
  EXPECT_EQ(chip->written(), QByteArray("USR=Zo\xEB\r"));
}

TEST_F(SerialLineTest, MissingPromptTimesOutWithItsLogLineAndKeepsTheTimeout) {
  // The reply ends in CR LF but never brings the prompt, so the wait can only end by running out.
  chip->setResponder([](MemoryChip& m, const QByteArray&) { m.queue("OK\r\n"); });
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(SendLineAwaitPrompt("1000?", 150));
  // The failing call must have used up its whole 150 ms before returning.
  EXPECT_GE(t.elapsed(), 150);
  EXPECT_TRUE(log.has("### ERROR: Termination Timeout!"));
}

TEST_F(SerialLineTest, PromptArrivingLaterWithinTheTimeoutIsTaken) {
  chip->setResponder([](MemoryChip& m, const QByteArray&) {
    // The second argument of queue delays a chunk, so the reply line and then the prompt arrive
    // after the command, both inside the 500 ms allowed.
    m.queue("5.52 Zarvox.5\r\n", 20);
    m.queue(">", 60);
  });
  EXPECT_TRUE(SendLineAwaitPrompt("254?", 500));
  EXPECT_EQ(linkState().LastSerialReply, "5.52 Zarvox.5");
}

TEST_F(SerialLineTest, ClosedLinkSendsNothingAndLeavesTheReplyEmpty) {
  // Clearing FtdiOpen in the shared state is all it takes for both send calls to refuse.
  linkState().FtdiOpen = false;
  linkState().LastSerialReply = "old";
  EXPECT_FALSE(SendLineAwaitPrompt("254?", 100));
  // A closed link empties the reply instead of leaving "old" in place.
  EXPECT_TRUE(linkState().LastSerialReply.isEmpty());
  SendLine("254?");
  EXPECT_TRUE(chip->written().isEmpty());
}

TEST_F(SerialLineTest, SyncPromptDiscardsEarlierBytesAndExpectsThePrompt) {
  // Stale bytes, a '>' and a CR among them, already wait before the sync; the responder answers
  // only a lone CR, so success needs the sync to send exactly that.
  chip->queue(QByteArray("\x1b\x04\xe8\x03\x01\x05\x0d junk >"));
  chip->setResponder([](MemoryChip& m, const QByteArray& w) {
    if (w == "\r") m.queue(">");
  });
  EXPECT_TRUE(SyncPrompt());
  EXPECT_EQ(chip->written(), QByteArray("\r"));
}

TEST_F(SerialLineTest, SyncPromptFailsAfterSixteenOtherBytesEvenIfThePromptFollows) {
  // Sixteen other bytes ahead of the prompt make the sync give up; fifteen still let it reach the
  // prompt, which puts the limit between the two.
  chip->setResponder([](MemoryChip& m, const QByteArray&) { m.queue(QByteArray(16, 'e') + ">"); });
  EXPECT_FALSE(SyncPrompt());
  chip->setResponder([](MemoryChip& m, const QByteArray&) { m.queue(QByteArray(15, 'e') + ">"); });
  EXPECT_TRUE(SyncPrompt());
}

TEST_F(SerialLineTest, SyncPromptEndsWhenTheModuleFloodsTheLine) {
  // 400 chunks of 8 bytes, the i-th delayed by i * 10, make 3200 bytes that keep coming, so the
  // line never goes quiet long enough to end the sync that way.
  for (int i = 0; i < 400; ++i) chip->queue(QByteArray(8, 'x'), i * 10);
  EXPECT_FALSE(SyncPrompt());
  // It gave up while the flood still came, rather than reading it to its end.
  EXPECT_FALSE(chip->remaining().isEmpty());
}

TEST_F(SerialLineTest, ReadByteWithZeroTimeoutStillTakesAWaitingByte) {
  chip->queue("A");
  uint8_t b = 0;
  EXPECT_TRUE(ReadByte(0, b));
  EXPECT_EQ(b, 'A');
  // With nothing waiting, a zero-timeout read returns false and sets b to 0 rather than leaving
  // the 'A' from before.
  EXPECT_FALSE(ReadByte(0, b));
  EXPECT_EQ(b, 0);
}

TEST_F(SerialLineTest, OpeningSetsTheSlowSpeedAndSetLineSpeedTheFastOne) {
  // The fixture opened the link before the body ran, and opening left the chip at 9600 baud.
  EXPECT_TRUE(linkState().FtdiOpen);
  EXPECT_EQ(chip->baud(), 9600);
  SetLineSpeed(57600);
  EXPECT_EQ(chip->baud(), 57600);
}

class SerialDeviceListTest : public MemoryLinkTest {
protected:
  // Seventeen in-memory devices exist and openLink is false, so the tests begin with a refreshed
  // list and a closed link.
  SerialDeviceListTest() {
    devices = 17;
    openLink = false;
  }
};

// Only 16 of the 17 devices enter the list, the last being row 15 with serial "MEM15"; row 16 and
// negative rows open nothing and leave FtdiOpen false.
TEST_F(SerialDeviceListTest, ListHoldsAtMostSixteenDevicesAndRowsOutsideItAreNotPresent) {
  ASSERT_EQ(linkState().FtdiDevices.size(), 16u);
  EXPECT_EQ(linkState().FtdiDevices[15].serialNumber, "MEM15");
  EXPECT_FALSE(OpenFtdiDevice(16));
  EXPECT_FALSE(OpenFtdiDevice(-1));
  EXPECT_FALSE(linkState().FtdiOpen);
}

TEST_F(SerialDeviceListTest, ClosingAClosedDeviceLeavesTheLinkClosed) {
  ASSERT_TRUE(OpenFtdiDevice(3));
  EXPECT_TRUE(linkState().FtdiOpen);
  // Closing clears FtdiOpen and disconnects the chip as well.
  CloseFtdiDevice();
  EXPECT_FALSE(linkState().FtdiOpen);
  EXPECT_FALSE(chip->fconnected());
}
