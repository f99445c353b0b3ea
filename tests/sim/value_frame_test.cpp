// Binary value frames: read requests, their replies and the module's defaults.
#include "tests/sim/sim_link.h"

#include <gtest/gtest.h>

namespace zarvox::test {
namespace {

// Reads one parameter through the text command, giving -1 when the reply is not a number followed
// by CR LF and the prompt.
int textValue(RawTerminal& term, int param) {
  const QByteArray reply = term.command(QByteArray::number(param) + "?");
  if (!reply.endsWith("\r\n>")) return -1;
  bool ok = false;
  // chopped(3) removes the trailing "\r\n>" before the number is parsed.
  const int value = reply.chopped(3).toInt(&ok);
  return ok ? value : -1;
}

// Sends a valid request and returns the reply frame's values after checking the
// ACK, the echoed header and the checksum; empty on any mismatch.
QByteArray readValues(RawTerminal& term, int first, int count) {
  term.write(readRequest(first, count));
  // A count byte of 0 asks for 256 values.
  const int n = count == 0 ? 256 : count;
  // The expected length is the ACK, the 5 echoed header bytes, n values and the checksum.
  const QByteArray reply = term.read(1 + 5 + n + 1);
  const QByteArray frame = reply.mid(1);
  EXPECT_EQ(reply.left(1), "\x06");
  // The reply repeats the request's first 5 bytes, which is all of the request but its checksum.
  EXPECT_EQ(frame.left(5), readRequest(first, count).left(5));
  EXPECT_EQ(static_cast<unsigned char>(frame.back()), frameSum(frame.chopped(1)));
  // The checks above run even on a short reply, which then gives an empty result.
  if (reply.size() != 1 + 5 + n + 1) return {};
  return frame.mid(5, n);
}

TEST(SimFrames, ReadRequestGetsAckThenFrameWithTheTextValues) {
  SimLink link;
  ASSERT_TRUE(link.ready());
  ASSERT_EQ(link.term.command("1003=77"), "77\r\n>");
  // The request exactly as the program sends it: 16 values from #1000.
  link.term.write(QByteArray::fromHex("1b02e8031018"));
  // 23 bytes are the ACK, 5 header bytes, 16 values and the checksum.
  const QByteArray reply = link.term.read(23);
  ASSERT_EQ(reply.size(), 23);
  EXPECT_EQ(reply.left(6), QByteArray::fromHex("061b02e80310"));
  // The checksum covers the header and the values but not the ACK.
  EXPECT_EQ(static_cast<unsigned char>(reply.back()), frameSum(reply.mid(1, 21)));
  EXPECT_EQ(link.term.readFor(150), "");
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(static_cast<unsigned char>(reply[6 + i]), textValue(link.term, 1000 + i)) << "#" << 1000 + i;
  // #1003 carries the 77 set above.
  EXPECT_EQ(static_cast<unsigned char>(reply[6 + 3]), 77);
}

TEST(SimFrames, CountAndRangeEdges) {
  SimLink link;
  ASSERT_TRUE(link.ready());
  // Sets both ends of the first 256 parameters, the first parameter past them, and the last
  // parameter.
  for (const char* set : {"0=11", "255=22", "256=99", "4095=33"}) ASSERT_TRUE(link.term.command(set).endsWith("\r\n>")) << set;

  const QByteArray all = readValues(link.term, 0, 0);  // count 0 means 256
  ASSERT_EQ(all.size(), 256);
  EXPECT_EQ(static_cast<unsigned char>(all[0]), 11);
  EXPECT_EQ(static_cast<unsigned char>(all[255]), 22);

  const QByteArray one = readValues(link.term, 256, 1);
  EXPECT_EQ(one, QByteArray(1, static_cast<char>(99)));

  // Past #4095 the module reads zeros.
  const QByteArray tail = readValues(link.term, 4090, 16);
  ASSERT_EQ(tail.size(), 16);
  // Only the first 6, #4090 to #4095, have text values to match.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(static_cast<unsigned char>(tail[i]), textValue(link.term, 4090 + i));
  EXPECT_EQ(static_cast<unsigned char>(tail[5]), 33);
  EXPECT_EQ(tail.mid(6), QByteArray(10, '\0'));
  // Even 0xFFFF as the first number is answered with zeros rather than a NAK.
  EXPECT_EQ(readValues(link.term, 0xFFFF, 2), QByteArray(2, '\0'));
}

TEST(SimFrames, BadChecksumGetsNakAlone) {
  SimLink link;
  ASSERT_TRUE(link.ready());
  for (const int delta : {1, 0x80, 0xFF}) {
    QByteArray request = readRequest(1000, 16);
    // Adding 1, 0x80 or 0xFF wraps at 8 bits, so each gives a wrong sum; 0xFF is the same as
    // subtracting 1.
    request.back() = static_cast<char>(static_cast<unsigned char>(request.back()) + delta);
    link.term.write(request);
    EXPECT_EQ(link.term.readThenQuiet(1), "\x15") << "checksum off by " << delta;
  }
  // After a NAK the link still takes both text and frames.
  EXPECT_EQ(link.term.command(""), ">");
  EXPECT_EQ(readValues(link.term, 1000, 1).size(), 1);
}

TEST(SimFrames, FramesAndTextShareTheLink) {
  SimLink link;
  ASSERT_TRUE(link.ready());
  // A frame arriving right after a command line, in one write, is read as a frame.
  link.term.write("1000=5\r" + readRequest(1000, 1) + "1000?\r");
  // The expected frame for one value, 5, at #1000; its checksum is computed rather than written
  // out.
  QByteArray frame = QByteArray::fromHex("1b02e8030105");
  frame.append(static_cast<char>(frameSum(frame)));
  // Replies come in the order the input arrived: the text reply, then the ACK and frame, then the
  // read-back.
  const QByteArray expected =
      "5\r\n>"
      "\x06" +
      frame + "5\r\n>";
  EXPECT_EQ(link.term.read(static_cast<int>(expected.size())), expected);
  EXPECT_EQ(link.term.readFor(100), "");
  // ESC starts a frame even inside a half-sent line, which then goes on.
  link.term.write("10" + readRequest(1000, 1) + "00?\r");
  // The frame is answered first, and the digits on either side of it join into 1000?, which is
  // answered afterwards.
  const QByteArray midLine = "\x06" + frame + "5\r\n>";
  EXPECT_EQ(link.term.read(static_cast<int>(midLine.size())), midLine);
}

TEST(SimFrames, HalfSentFrameIsGivenUp) {
  SimLink link;
  ASSERT_TRUE(link.ready());
  link.term.write(readRequest(1000, 16).left(3));
  // After three bytes of a frame and then silence, the module sends nothing, and text commands
  // work again afterwards.
  EXPECT_EQ(link.term.readFor(1300), "");
  EXPECT_EQ(link.term.command("1511?"), "165\r\n>");
}

TEST(SimFrames, DefaultParametersAreOrganLikeAndRepeatable) {
  QByteArray tables[2];
  for (QByteArray& table : tables) {
    SimLink link;
    ASSERT_TRUE(link.ready());
    // Sixteen requests with count 0 read all 4096 parameters.
    for (int first = 0; first < 4096; first += 256) table += readValues(link.term, first, 0);
    ASSERT_EQ(table.size(), 4096);
  }
  // Two fresh simulators give the same table, so the defaults come out the same on every start.
  EXPECT_EQ(tables[0], tables[1]);
  const QByteArray& params = tables[0];
  EXPECT_EQ(static_cast<unsigned char>(params[1511]), 165);
  int drawbarSum = 0;
  for (int n = 1000; n <= 1008; ++n) {
    // #1000-#1008 stay within 0-8, the same range the knob frames are held to.
    EXPECT_LE(static_cast<unsigned char>(params[n]), 8) << "#" << n;
    drawbarSum += static_cast<unsigned char>(params[n]);
  }
  EXPECT_GT(drawbarSum, 0);
  int small = 0;
  // Most values fit in 7 bits, some are zero, and fewer than half are zero.
  for (const char value : params) small += static_cast<unsigned char>(value) <= 127;
  EXPECT_GT(small, 4000);
  EXPECT_GT(params.count('\0'), 0);
  EXPECT_LT(params.count('\0'), 2048);
}

}  // namespace
}  // namespace zarvox::test
