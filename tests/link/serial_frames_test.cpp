// Value frames, ACK-paced blocks and the receive pump on an in-memory cable.
#include "link/base/link_state.h"
#include "link/base/wait.h"
#include "link/serial/pump_pause.h"
#include "link/serial/receive_pump.h"
#include "link/serial/serial_frames.h"
#include "link/serial/serial_line.h"
#include "tests/link/link_fixture.h"

#include <QElapsedTimer>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// Layout: 0x1B, command, first (low byte then high byte), count, values, then an 8-bit sum of
// every byte before it, 0x1B included. `countByte` overrides the count, and `sumDelta` spoils the
// sum.
QByteArray frame(uint8_t command, int first, const QByteArray& values, int countByte = -1, int sumDelta = 0) {
  QByteArray f;
  f.append(char(0x1B)).append(char(command)).append(char(first & 0xFF)).append(char((first >> 8) & 0xFF));
  f.append(char(countByte >= 0 ? countByte : values.size()));
  f.append(values);
  uint8_t sum = 0;
  for (char c : f) sum = uint8_t(sum + uint8_t(c));
  return f.append(char(uint8_t(sum + sumDelta)));
}

// The value for param p is p % 100, so 1000 gives 0 and 1015 gives 15.
QByteArray valuesFrom(int first, int count) {
  QByteArray v;
  for (int i = 0; i < count; ++i) v.append(char((first + i) % 100));
  return v;
}

// Layout: 55 AA 02, the data, a 16-bit sum sent high byte first, then CR.
QByteArray block(const QByteArray& data, int sumDelta = 0) {
  uint16_t sum = 0;
  for (char c : data) sum = uint16_t(sum + uint8_t(c));
  sum = uint16_t(sum + sumDelta);
  return QByteArray("\x55\xAA\x02", 3) + data + char(sum >> 8) + char(sum & 0xFF) + '\r';
}

}  // namespace

class SerialFramesTest : public MemoryLinkTest {
protected:
  // Answers each read request like a module: ACK, then a reply frame of the asked values;
  // `nakFirst` requests get NAK instead, `badSumFirst` replies carry a wrong checksum.
  void answerRequests(int nakFirst = 0, int badSumFirst = 0, QByteArray junkBeforeFrame = {}) {
    // `n` counts requests across calls. A request counts as complete when a 1-byte write brings
    // the record to a multiple of 6, so earlier writes must all be 6-byte requests.
    chip->setResponder([=, n = 0](MemoryChip& m, const QByteArray& w) mutable {
      if (w.size() != 1 || m.written().size() % 6 != 0) return;  // the sum byte ends a request
      const QByteArray req = m.written().right(6);
      const int first = uint8_t(req[2]) | (uint8_t(req[3]) << 8);
      // A count byte of 0 stands for 256 values.
      const int count = uint8_t(req[4]) == 0 ? 256 : uint8_t(req[4]);
      const int i = n++;
      // The first `nakFirst` requests get only NAK. The next `badSumFirst` get ACK and a frame
      // whose sum is one too high, and later ones get a good frame.
      if (i < nakFirst) {
        m.queue("\x15");
        return;
      }
      m.queue(QByteArray("\x06") + junkBeforeFrame +
              frame(2, first, valuesFrom(first, count), uint8_t(req[4]), i < nakFirst + badSumFirst ? 1 : 0));
    });
  }
};

TEST_F(SerialFramesTest, ReadRequestBytesAreExact) {
  answerRequests();
  EXPECT_TRUE(ReadValueFrame(1000, 16));
  // 1000 is E8 03 in low-high order and 16 is 0x10. The sum is 0x1B + 0x02 + 0xE8 + 0x03 + 0x10 =
  // 280, which wraps to 0x18.
  EXPECT_EQ(chip->written().toHex(' '), "1b 02 e8 03 10 18");
  EXPECT_EQ(values.values.size(), 16u);
  EXPECT_EQ(values.values.front(), std::make_pair(1000, 1000 % 100));
  EXPECT_EQ(values.values.back(), std::make_pair(1015, 1015 % 100));
}

TEST_F(SerialFramesTest, CountZeroMeansTwoHundredFiftySixValues) {
  answerRequests();
  // 1256 + 255 = 1511, the last of the 256 values.
  EXPECT_TRUE(ReadValueFrame(1256, 256));
  EXPECT_EQ(uint8_t(chip->written()[4]), 0);
  ASSERT_EQ(values.values.size(), 256u);
  EXPECT_EQ(values.values.back().first, 1511);
}

TEST_F(SerialFramesTest, CountsPastOneFrameGoInRunsAndZeroIsNotAsked) {
  struct Case {
    int first;
    int count;
    std::vector<std::pair<int, int>> requests;  // first, count of each frame asked
  };
  // Runs are split at 256: 300 becomes 256 and 44, and 257 becomes 256 and 1. Zero or negative
  // counts send nothing, log an error and return false.
  const Case cases[] = {{1000, 300, {{1000, 256}, {1256, 44}}},
                        {1000, 512, {{1000, 256}, {1256, 256}}},
                        {2000, 257, {{2000, 256}, {2256, 1}}},
                        {1000, 0, {}},
                        {1000, -5, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " values from #" << c.first);
    chip->clearWritten();
    values.values.clear();
    log.lines.clear();
    answerRequests();
    EXPECT_EQ(ReadValueFrame(c.first, c.count), c.count > 0);
    std::vector<std::pair<int, int>> asked;
    const QByteArray w = chip->written();
    // Reads the first param and count back out of each 6-byte request written.
    for (qsizetype at = 0; at + 6 <= w.size(); at += 6)
      asked.emplace_back(uint8_t(w[at + 2]) | (uint8_t(w[at + 3]) << 8), uint8_t(w[at + 4]) == 0 ? 256 : uint8_t(w[at + 4]));
    EXPECT_EQ(asked, c.requests);
    EXPECT_EQ(values.values.size(), size_t(std::max(c.count, 0)));
    if (c.count > 0) {
      EXPECT_EQ(values.values.back().first, c.first + c.count - 1);
    }
    EXPECT_EQ(log.has(QStringLiteral("### ERROR: read of %1 values from #%2 not asked").arg(c.count).arg(c.first)), c.count < 1);
  }
}

TEST_F(SerialFramesTest, FrameWhoseEscapeIsTheTenthByteReadIsAccepted) {
  // After the ACK come 9 junk bytes, so the 0x1B escape is the tenth byte read.
  answerRequests(0, 0, QByteArray(9, 'z'));
  EXPECT_TRUE(ReadValueFrame(1000, 4));
  EXPECT_FALSE(log.has("### ERROR: Timeout limit reached!"));
}

TEST_F(SerialFramesTest, FrameAfterTenOtherBytesIsNotFound) {
  // With 10 junk bytes the escape would be the eleventh byte. Every attempt meets the same junk,
  // so all four fail.
  answerRequests(0, 0, QByteArray(10, 'z'));
  EXPECT_FALSE(ReadValueFrame(1000, 4));
  EXPECT_TRUE(log.has("### ERROR: Timeout limit reached!"));
  EXPECT_TRUE(log.has("### ERROR: Retry count exceeded!"));
}

TEST_F(SerialFramesTest, RetriesUpToFourAttempts) {
  struct Case {
    int naks;
    int badSums;
    bool result;
  };
  // Attempts stop at the first good frame or after 4. So {1, 2} uses 4 attempts and succeeds, and
  // {0, 4} uses 4 and fails, 24 bytes written each time.
  for (const Case c : {Case{3, 0, true}, Case{4, 0, false}, Case{1, 2, true}, Case{0, 4, false}}) {
    SCOPED_TRACE(testing::Message() << c.naks << " NAKs, " << c.badSums << " bad sums");
    log.lines.clear();
    values.values.clear();
    chip->clearWritten();
    answerRequests(c.naks, c.badSums);
    EXPECT_EQ(ReadValueFrame(1000, 8), c.result);
    EXPECT_EQ(chip->written().size(), 6 * std::min(4, c.naks + c.badSums + 1));
    // A NAK in place of the ACK fails the attempt without a line of its own.
    EXPECT_FALSE(log.has("### ERROR: NAK received!"));
    EXPECT_EQ(log.has("### ERROR: Retry count exceeded!"), !c.result);
    // Only the frame whose sum matched hands on its values.
    EXPECT_EQ(values.values.size(), size_t(c.result ? 8 : 0));
  }
}

TEST_F(SerialFramesTest, NakInPlaceOfTheReplyFrameIsLogged) {
  chip->setResponder([](MemoryChip& m, const QByteArray& w) {
    // ACK, then NAK where the frame should be, for each attempt, so each of the 4 attempts logs
    // its own NAK line.
    if (w.size() == 1) m.queue("\x06\x15");
  });
  EXPECT_FALSE(ReadValueFrame(1000, 8));
  EXPECT_EQ(log.lines.count("### ERROR: NAK received!"), 4);
  EXPECT_EQ(log.lines.last(), "### ERROR: Retry count exceeded!");
}

TEST_F(SerialFramesTest, ClosedLinkSendsNoRequest) {
  // With the link marked closed, nothing is written.
  linkState().FtdiOpen = false;
  EXPECT_FALSE(ReadValueFrame(1000, 16));
  EXPECT_TRUE(chip->written().isEmpty());
}

TEST_F(SerialFramesTest, BlockIsAckedEvery128BytesAndItsSumChecked) {
  QByteArray data;
  for (int i = 0; i < 512; ++i) data.append(char((i * 37 + 11) & 0xFF));
  chip->setResponder([&](MemoryChip& m, const QByteArray& w) {
    if (w == "8702=3\r") m.queue(block(data));
  });
  EXPECT_TRUE(ReceiveDataFlashBlock("8702=3", 512));
  // The command goes out with CR, then one ACK for each 128 bytes: 512 bytes give 4 ACKs.
  EXPECT_EQ(chip->written(), QByteArray("8702=3\r") + QByteArray(4, '\x06'));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(linkState().BlockReceiveBuffer.data()), 512), data);

  log.lines.clear();
  chip->setResponder([&](MemoryChip& m, const QByteArray& w) {
    if (w.endsWith('\r')) m.queue(block(data, 1));
  });
  EXPECT_FALSE(ReceiveDataFlashBlock("8702=3", 512));
  EXPECT_EQ(log.lines, QStringList{"### ERROR: Checksum failed!"});
  // The data was already stored when the sum failed; only the result is false.
  EXPECT_EQ(linkState().BlockReceiveBuffer[511], uint8_t(data[511]));
}

TEST_F(SerialFramesTest, BlockWithoutItsOpeningBytesFails) {
  chip->setResponder([](MemoryChip& m, const QByteArray& w) {
    if (w.endsWith('\r')) m.queue("ERR\r\n>");
  });
  EXPECT_FALSE(ReceiveDataFlashBlock("8701=0", 4096));
  EXPECT_TRUE(log.has("### ERROR: Block Receive failed!"));
}

TEST_F(SerialFramesTest, ModuleStoppingInTheMiddleOfABlockEndsSoonAndFails) {
  QByteArray data(4096, '\0');  // zeros: a missing sum must not pass as a match
  chip->setResponder([&](MemoryChip& m, const QByteArray& w) {
    // Only the 3 opening bytes and the first 1000 data bytes are sent.
    if (w.endsWith('\r')) m.queue(block(data).left(3 + 1000));
  });
  EXPECT_FALSE(ReceiveDataFlashBlock("8701=0", 4096));
  // A few missing bytes in a row end the block, not a time-out for each of the 3096.
  EXPECT_LT(chip->waitsInVain(), 20);
  EXPECT_TRUE(log.has("### ERROR: Block incomplete: 1000 of 4096 bytes received!"));
  EXPECT_TRUE(log.has("### ERROR: Checksum failed!"));
}

TEST_F(SerialFramesTest, SingleMissingByteWaitsAndTheBlockGoesOn) {
  QByteArray data;
  for (int i = 0; i < 512; ++i) data.append(char(i & 0x7F));
  chip->setResponder([&](MemoryChip& m, const QByteArray& w) {
    if (!w.endsWith('\r')) return;
    const QByteArray all = block(data);
    // The block is cut after data byte 199. The rest is held until a read of byte 200 waits in
    // vain.
    m.queue(all.left(3 + 200));
    m.queueAfterAWait(all.mid(3 + 200));  // the read of byte 200 times out
  });
  EXPECT_FALSE(ReceiveDataFlashBlock("8702=0", 512));
  EXPECT_GE(chip->waitsInVain(), 1);
  // The timed-out byte is counted missing and the block goes on with the later bytes, so 511 of
  // 512 are reported and the call fails.
  EXPECT_TRUE(log.has("### ERROR: Block incomplete: 511 of 512 bytes received!"));
}

// Runs events until `done` or a deadline far beyond any run's need: waits on the condition,
// not for a fixed time.
bool waitFor(const std::function<bool()>& done, int deadlineMs = 10000) {
  // Polls every 5 ms, so events keep running while the condition is checked.
  const Deadline deadline(deadlineMs);
  while (!done() && !deadline.passed()) WaitMs(5);
  return done();
}

class ReceivePumpTest : public MemoryLinkTest {};

TEST_F(ReceivePumpTest, TakesUnaskedValuesLinesAndPrompts) {
  ReceivePump pump;
  // Command 4 is sent unasked. Its two values land on params 1003 and 1004.
  chip->queue(frame(4, 1003, QByteArray("\x05\x06", 2)));
  chip->queue("Zarvox.5 ready\r\n>");
  ASSERT_TRUE(waitFor([&] { return values.values.size() == 2 && log.has(">"); }));
  EXPECT_EQ(values.values, (std::vector<std::pair<int, int>>{{1003, 5}, {1004, 6}}));
  EXPECT_EQ(linkState().LastSerialReply, "Zarvox.5 ready");
  EXPECT_TRUE(log.has(">"));
  // Every byte was taken, the prompt included.
  EXPECT_EQ(chip->waitingNow(), 0);
}

TEST_F(ReceivePumpTest, FrameOfAnotherCommandLosesOnlyItsHeader) {
  ReceivePump pump;
  // The reply-frame body that follows is read like any unasked bytes: 'A' 'B' CR is a line.
  chip->queue(QByteArray("\x1b\x02\xe8\x03\x03", 5) + "AB\r");
  ASSERT_TRUE(waitFor([] { return linkState().LastSerialReply == "AB"; }));
  // The dropped header hands on no values.
  EXPECT_TRUE(values.values.empty());
  EXPECT_EQ(linkState().LastSerialReply, "AB");
}

TEST_F(ReceivePumpTest, DoesNothingWhileTheLinkIsClosedOrPaused) {
  ReceivePump pump;
  linkState().FtdiOpen = false;
  chip->queue(">");
  // A tick is what the timer would run: called here, no waiting decides the outcome.
  pump.pumpOnce();
  EXPECT_EQ(chip->waitingNow(), 1);
  linkState().FtdiOpen = true;
  {
    // While the pause is in scope the timer is stopped; it runs again once the pause ends.
    PumpPause pause;
    EXPECT_FALSE(pump.timer().isActive());
    EXPECT_EQ(chip->waitingNow(), 1);
  }
  EXPECT_TRUE(pump.timer().isActive());
  ASSERT_TRUE(waitFor([&] { return chip->waitingNow() == 0; }));
  EXPECT_TRUE(log.has(">"));
}

TEST_F(ReceivePumpTest, LineWithoutEndWarnsAfterItsTimeout) {
  ReceivePump pump;
  chip->queue("half a line");
  QElapsedTimer t;
  t.start();
  while (!log.has("### WARNING: Response Timeout") && t.elapsed() < 4000) WaitMs(50);
  EXPECT_TRUE(log.has("### WARNING: Response Timeout"));
  // The warning must not come before 1900 ms have passed.
  EXPECT_GE(t.elapsed(), 1900);
}
