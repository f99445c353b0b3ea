// What the module sends on its own: knob frames and the restart line.
#include "tests/sim/sim_link.h"

#include <csignal>
#include <algorithm>
#include <gtest/gtest.h>

namespace zarvox::test {
namespace {

// The -1 defaults are what a frame of the wrong size returns.
struct KnobFrame {
  int param = -1;
  int value = -1;
};

// Checks one command-4 frame of a single value and returns what it reports.
KnobFrame parseKnobFrame(const QByteArray& frame) {
  // A frame is ESC, 04, the parameter number low byte first, a count of 1, the value, and then
  // frameSum of the six bytes before it.
  EXPECT_EQ(frame.size(), 7);
  if (frame.size() != 7) return {};
  EXPECT_EQ(frame.left(2), "\x1b\x04");
  EXPECT_EQ(frame[4], '\x01');
  EXPECT_EQ(static_cast<unsigned char>(frame[6]), frameSum(frame.left(6)));
  // Bytes 2-3 are read low byte first, so E8 03 gives 1000.
  return {static_cast<unsigned char>(frame[2]) | (static_cast<unsigned char>(frame[3]) << 8),
          static_cast<unsigned char>(frame[5])};
}

TEST(SimUnsolicited, KnobTurnSendsAFrameAndStoresTheValue) {
  SimLink link;
  ASSERT_TRUE(link.ready());
  for (int turn = 0; turn < 3; ++turn) {
    SCOPED_TRACE(turn);
    // An empty command returns the bare prompt, which shows that nothing is pending before the
    // signal.
    const QByteArray before = link.term.command("");
    ASSERT_EQ(before, ">");
    // SIGUSR1 makes the simulator turn one knob among #1000-#1008.
    link.sim.sendSignal(SIGUSR1);
    const KnobFrame knob = parseKnobFrame(link.term.read(7));
    EXPECT_GE(knob.param, 1000);
    EXPECT_LE(knob.param, 1008);
    EXPECT_LE(knob.value, 8);
    EXPECT_EQ(link.term.readFor(100), "");
    // The text read-back matches the frame's value, so the turn was stored and not only reported.
    EXPECT_EQ(link.term.command(QByteArray::number(knob.param) + "?"), QByteArray::number(knob.value) + "\r\n>");
  }
}

TEST(SimUnsolicited, KnobEveryTurnsKnobsOnItsOwn) {
  // Turns come unprompted at the --knob-every interval, and 600 ms of reading must hold at least
  // three whole frames.
  SimLink link({"--knob-every", "40"});
  ASSERT_TRUE(link.ready());
  const QByteArray stream = link.term.readFor(600);
  ASSERT_GE(stream.size(), 3 * 7) << stream.toHex().toStdString();
  // Frames are taken whole, 7 bytes at a time, and a partial one at the end is not checked.
  for (qsizetype at = 0; at + 7 <= stream.size(); at += 7) {
    const KnobFrame knob = parseKnobFrame(stream.mid(at, 7));
    EXPECT_GE(knob.param, 1000);
    EXPECT_LE(knob.param, 1008);
  }
}

TEST(SimUnsolicited, SweepRunsTheKnobUpAndBackOneFrameAValue) {
  // One SIGUSR1 sends all 12 frames without a pause: the values climb to --sweep-top 5, fall back
  // to 0 and start climbing again.
  SimLink link({"--sweep", "1005", "--sweep-count", "12", "--sweep-top", "5", "--sweep-every", "0"});
  ASSERT_TRUE(link.ready());
  link.sim.sendSignal(SIGUSR1);
  const QByteArray stream = link.term.read(12 * 7);
  QList<int> values;
  for (qsizetype at = 0; at + 7 <= stream.size(); at += 7) {
    const KnobFrame knob = parseKnobFrame(stream.mid(at, 7));
    EXPECT_EQ(knob.param, 1005);
    values << knob.value;
  }
  EXPECT_EQ(values, (QList<int>{0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 1}));
  EXPECT_EQ(link.term.readFor(100), "");
  // The stored value is that of the last frame, 1.
  EXPECT_EQ(link.term.command("1005?"), "1\r\n>");
}

TEST(SimUnsolicited, RestartLineOnSigusr2) {
  SimLink link;
  ASSERT_TRUE(link.ready());
  link.sim.sendSignal(SIGUSR2);
  // The 14 text bytes, CR LF and the prompt make 17.
  EXPECT_EQ(link.term.readThenQuiet(17), "Zarvox.5 ready\r\n>");
}

TEST(SimUnsolicited, KnobFrameWaitsUntilTheBlockIsDone) {
  SimLink link;
  ASSERT_TRUE(link.ready());
  // 8702=3 starts a block send; the 4 bytes read here are 3 leading bytes and the first data byte.
  link.term.write("8702=3\r");
  QByteArray received = link.term.read(4);
  link.sim.sendSignal(SIGUSR1);
  // The turn made during the block is held back, so nothing arrives while the block waits for an
  // ACK.
  EXPECT_EQ(link.term.readFor(150), "");
  // Each ACK releases the next 128 bytes; the fourth releases the last 127 data bytes plus the two
  // sum bytes and the CR, 4+3*128+130 = 518 in all.
  for (int stored = 0; stored < 512 - 1; stored += 128) {
    link.term.write("\x06");
    const int last = std::min(stored + 128, 511);
    received += link.term.read(last - stored + (last == 511 ? 3 : 0));
  }
  ASSERT_EQ(received.size(), 3 + 512 + 3);
  EXPECT_EQ(received.back(), '\r');
  unsigned sum = 0;
  for (const char byte : received.mid(3, 512)) sum += static_cast<unsigned char>(byte);
  // The 16-bit byte sum of the 512 data bytes follows, high byte first.
  EXPECT_EQ(static_cast<unsigned char>(received[515]), (sum >> 8) & 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(received[516]), sum & 0xFF);
  // The turn comes out only once the block has ended.
  parseKnobFrame(link.term.read(7));
}

}  // namespace
}  // namespace zarvox::test
