// Data-flash and EEPROM blocks: layout, 16-bit sum and ACK pacing.
#include "tests/sim/sim_link.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace zarvox::test {
namespace {

constexpr char kAck = '\x06';

struct ReceivedBlock {
  QByteArray start;  // 55 AA 02
  QByteArray data;
  QByteArray end;      // sum high, sum low, trailer
  int earlyBytes = 0;  // bytes that came while an ACK was owed
};

// Receives a block of `size` data bytes the way the program does: an ACK after each
// stored byte whose index is a multiple of 128. With `watchPauses`, it waits a little
// before each ACK and counts whatever the module sends too early.
ReceivedBlock receiveBlock(RawTerminal& term, int size, bool watchPauses) {
  ReceivedBlock block;
  const QByteArray first = term.read(4);
  block.start = first.left(3);
  block.data = first.mid(3);
  // `stored` is the index of the byte the program has just stored.
  for (int stored = 0; block.data.size() == stored + 1 && stored < size - 1; stored += 128) {
    if (watchPauses) block.earlyBytes += static_cast<int>(term.readFor(25).size());
    term.write(QByteArray(1, kAck));
    const int last = std::min(stored + 128, size - 1);
    const bool final = last == size - 1;
    const int count = last - stored;
    const QByteArray chunk = term.read(count + (final ? 3 : 0));
    block.data += chunk.left(count);
    if (final) block.end = chunk.mid(count);
  }
  return block;
}

QByteArray sum16(const QByteArray& data) {
  unsigned sum = 0;
  for (const char byte : data) sum += static_cast<unsigned char>(byte);
  QByteArray bytes;
  bytes.append(static_cast<char>((sum >> 8) & 0xFF));
  bytes.append(static_cast<char>(sum & 0xFF));
  return bytes;
}

TEST(SimBlocks, BlocksHaveLayoutSumAndPacing) {
  struct Case {
    QByteArray command;
    int size;
  };
  const Case cases[] = {{"8702=0", 512}, {"8702=1", 512}, {"8702=1023", 512}, {"8701=0", 4096}};
  SimLink link;
  ASSERT_TRUE(link.ready());
  QList<QByteArray> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.toStdString());
    link.term.write(c.command + '\r');
    const ReceivedBlock block = receiveBlock(link.term, c.size, true);
    EXPECT_EQ(block.start, QByteArray::fromHex("55aa02"));
    ASSERT_EQ(block.data.size(), c.size);
    EXPECT_EQ(block.end, sum16(block.data) + '\r');
    EXPECT_EQ(block.earlyBytes, 0);
    // No prompt after a block; the next line is answered as usual.
    EXPECT_EQ(link.term.readFor(100), "");
    EXPECT_EQ(link.term.command(""), ">");
    // Real content, not a fill pattern, and a different one for every block.
    EXPECT_GT(QSet<char>(block.data.begin(), block.data.end()).size(), 64);
    EXPECT_FALSE(seen.contains(block.data));
    seen.append(block.data);
  }
  // The same block reads the same every time.
  link.term.write("8702=1\r");
  EXPECT_EQ(receiveBlock(link.term, 512, false).data, seen[1]);
}

TEST(SimBlocks, FailBlockReadSpoilsTheSumOfThatBlockOnly) {
  SimLink link({"--fail-block-read", "801"});
  ASSERT_TRUE(link.ready());
  for (const int block : {800, 801, 802, 801}) {
    SCOPED_TRACE(block);
    link.term.write("8702=" + QByteArray::number(block) + '\r');
    const ReceivedBlock received = receiveBlock(link.term, 512, false);
    ASSERT_EQ(received.data.size(), 512);
    ASSERT_EQ(received.end.size(), 3);
    EXPECT_EQ(received.end == sum16(received.data) + '\r', block != 801);
    EXPECT_EQ(link.term.command(""), ">");
  }
}

TEST(SimBlocks, ModuleWaitsForEachAckAndGivesUpAfterTheTimeout) {
  SimLink link({"--ack-timeout", "400"});
  ASSERT_TRUE(link.ready());
  link.term.write("8702=5\r");
  EXPECT_EQ(link.term.read(4).left(3), QByteArray::fromHex("55aa02"));
  EXPECT_EQ(link.term.readFor(300), "");
  link.term.write(QByteArray(1, kAck));
  EXPECT_EQ(link.term.read(128).size(), 128);
  EXPECT_EQ(link.term.readFor(300), "");
  // Past the timeout the block is abandoned: a late ACK brings nothing more.
  ASSERT_TRUE(link.sim.waitForErrorOutput("aborted: no ACK after byte 128"));
  link.term.write(QByteArray(1, kAck));
  EXPECT_EQ(link.term.readFor(200), "");
  EXPECT_EQ(link.term.command(""), ">");
  link.term.write("8702=5\r");
  EXPECT_EQ(receiveBlock(link.term, 512, false).data.size(), 512);
}

TEST(SimBlocks, CommandInsteadOfAckEndsTheBlock) {
  SimLink link;
  ASSERT_TRUE(link.ready());
  link.term.write("8701=0\r");
  EXPECT_EQ(link.term.read(4).size(), 4);
  link.term.write(QByteArray(1, kAck));
  EXPECT_EQ(link.term.read(128).size(), 128);
  // A program that gave up on the block resyncs with CR and goes on.
  link.term.write("\r254?\r");
  EXPECT_EQ(link.term.readThenQuiet(17), ">5.52 Zarvox.5\r\n>");
}

}  // namespace
}  // namespace zarvox::test
