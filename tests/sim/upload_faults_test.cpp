// Upload faults: withheld ACKs, an altered block byte, a stall, a pulled cable.
#include "tests/sim/serial_upload.h"
#include "tests/sim/sim_link.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace zarvox::test {
namespace {

// Which of the 33 ACKs of one upload came ('+') or not ('-'), the first being the one
// to RCB=1, then what followed the block. The program's way: send on either way.
QByteArray ackPattern(const QStringList& args) {
  SimLink link(args);
  if (!link.ready()) return "not started";
  const QByteArray image = uploadImage(3);
  // Long enough that a late ACK is not taken for a withheld one.
  constexpr int kAckWaitMs = 300;
  QByteArray pattern;
  link.term.write("RCB=1\r");
  pattern += link.term.read(1, kAckWaitMs) == QByteArray(1, kAck) ? '+' : '-';
  link.term.write(uploadHeader(blockSum(image)));
  for (int run = 0; run < kUploadBlockSize; run += 128) {
    link.term.write(image.mid(run, 1));
    pattern += link.term.read(1, kAckWaitMs) == QByteArray(1, kAck) ? '+' : '-';
    link.term.write(image.mid(run + 1, 127));
  }
  pattern += link.term.readThenQuiet(1, 200);
  // Withheld ACKs do not spoil the block.
  if (link.term.command("WFB=2") != "2\r\n>" || readFlash(link.term, 2) != image.left(512)) pattern += " not stored";
  return pattern;
}

TEST(SimUploadFaults, DropAckRateWithholdsAShareOfAcksByTheSeed) {
  const QByteArray first = ackPattern({"--drop-ack-rate", "0.15", "--seed", "7"});
  ASSERT_EQ(first.size(), 34) << first.toStdString();
  EXPECT_TRUE(first.endsWith(">"));
  EXPECT_GT(first.count('-'), 0);
  EXPECT_GT(first.count('+'), 16);
  EXPECT_EQ(ackPattern({"--drop-ack-rate", "0.15", "--seed", "7"}), first);
  EXPECT_NE(ackPattern({"--drop-ack-rate", "0.15", "--seed", "8"}), first);
}

TEST(SimUploadFaults, CorruptFirstUploadsRefusesThoseBlocksOnly) {
  SimLink link({"--corrupt-first-uploads", "2"});
  ASSERT_TRUE(link.ready());
  const QByteArray image = uploadImage(11);
  const QByteArray before = readFlash(link.term, 4);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const UploadResult upload = uploadBlock(link.term, image);
    EXPECT_EQ(upload.failure, "");
    EXPECT_EQ(upload.answer, "ERR checksum\r\n");
    EXPECT_EQ(link.term.command("WFB=4"), "ERR no block received\r\n>");
  }
  EXPECT_EQ(readFlash(link.term, 4), before);
  // The program sends the block again, and this time it is taken as sent.
  const UploadResult third = uploadBlock(link.term, image);
  EXPECT_EQ(third.answer, ">");
  EXPECT_EQ(link.term.command("WFB=4"), "4\r\n>");
  EXPECT_EQ(readFlash(link.term, 4), image.left(512));
}

TEST(SimUploadFaults, StallHoldsBackTheAckAndLosesWhatArrivesMeanwhile) {
  // The stall comes after the 129th data byte, byte 128, before its ACK.
  SimLink link({"--stall-upload-after", "129", "--stall-upload-ms", "1000"});
  ASSERT_TRUE(link.ready());
  const QByteArray image = uploadImage(8);
  link.term.write("RCB=1\r" + uploadHeader(blockSum(image)) + image.left(129));
  EXPECT_EQ(link.term.read(2), QByteArray(2, kAck));
  EXPECT_EQ(link.term.readFor(300), "");
  // Sent during the stall: never heard, so it does not shift the block.
  link.term.write("X");
  EXPECT_EQ(link.term.read(1, 3000), QByteArray(1, kAck));
  link.term.write(image.mid(129));
  EXPECT_EQ(link.term.readThenQuiet(30 + 1), QByteArray(30, kAck) + ">");
  EXPECT_EQ(link.term.command("WFB=6"), "6\r\n>");
  EXPECT_EQ(readFlash(link.term, 6), image.left(512));
  // It stalls once only.
  EXPECT_EQ(uploadBlock(link.term, image).failure, "");
}

TEST(SimUploadFaults, LoseLinkAfterPullsTheCableMidBlock) {
  SimLink link({"--lose-link-after", "200"});
  ASSERT_TRUE(link.ready());
  const QByteArray image = uploadImage(9);
  // Uploads count, command lines do not.
  EXPECT_EQ(link.term.command("254?"), "5.52 Zarvox.5\r\n>");
  // Paced as the program sends, so the ACKs are read before the hang-up, which
  // throws away whatever the terminal still holds.
  link.term.write("RCB=1\r");
  EXPECT_EQ(link.term.read(1), QByteArray(1, kAck));
  link.term.write(uploadHeader(blockSum(image)) + image.left(1));
  EXPECT_EQ(link.term.read(1), QByteArray(1, kAck));
  link.term.write(image.mid(1, 128));
  EXPECT_EQ(link.term.read(1), QByteArray(1, kAck));
  EXPECT_FALSE(link.term.hungUp(100));
  link.term.write(image.mid(129, 171));
  EXPECT_TRUE(link.term.hungUp(3000));
  EXPECT_FALSE(QFileInfo::exists(link.sim.linkPath()));
  EXPECT_EQ(link.sim.waitForLine("serial: "), "serial: off");
  // Without a MIDI side nothing is left to serve: it ends, as after a normal stop.
  EXPECT_EQ(link.sim.waitForExit(5000), 0);
}

TEST(SimUploadFaults, CorruptStoredBlockSpoilsItsFirstStoresOnly) {
  const struct {
    QStringList args;
    int spoiltStores;
  } cases[] = {{{"--corrupt-stored-block", "5"}, 1}, {{"--corrupt-stored-block", "5", "--corrupt-stored-times", "2"}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    SimLink link(c.args);
    ASSERT_TRUE(link.ready());
    const QByteArray image = uploadImage(12);
    // Another block takes the same data whole and uses up none of the faulty stores.
    ASSERT_EQ(uploadBlock(link.term, image).answer, ">");
    ASSERT_EQ(link.term.command("WFB=4"), "4\r\n>");
    EXPECT_EQ(readFlash(link.term, 4), image.left(512));
    for (int store = 0; store < c.spoiltStores + 1; ++store) {
      // The store answers as usual: only reading the block back shows the fault.
      ASSERT_EQ(link.term.command("WFB=5"), "5\r\n>");
      const QByteArray stored = readFlash(link.term, 5);
      ASSERT_EQ(stored.size(), 512);
      int differing = 0;
      for (int i = 0; i < stored.size(); ++i) differing += stored[i] != image[i] ? 1 : 0;
      EXPECT_EQ(differing, store < c.spoiltStores ? 1 : 0) << "store " << store;
    }
  }
}

}  // namespace
}  // namespace zarvox::test
