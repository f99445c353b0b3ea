// Serial uploads: RCB=1, the header and the ACK-paced block, WFB= into the flash.
#include "tests/maintenance/sim_flash.h"
#include "tests/sim/serial_upload.h"
#include "tests/sim/sim_link.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zarvox::test {
namespace {

QByteArray acks(int count) { return QByteArray(count, kAck); }

TEST(SimUpload, StoredBlocksReadBackAndOutliveARestart) {
  struct Case {
    const char* name;
    int block;
    QByteArray image;
  };
  // All FF sums to 61440 (past 16 bits); the others hold every byte value.
  const Case cases[] = {
      {"first block, all FF", 0, QByteArray(kUploadBlockSize, '\xFF')},
      {"block 37", 37, uploadImage(37)},
      {"last block", 1023, uploadImage(1023)},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QStringList args{"--state", dir.filePath("module.state")};
  QByteArray neighbours;
  {
    SimLink link(args);
    ASSERT_TRUE(link.ready());
    // The blocks on either side of block 37.
    neighbours = readFlash(link.term, 36) + readFlash(link.term, 38);
    ASSERT_EQ(neighbours.size(), 1024);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_NE(readFlash(link.term, c.block), c.image.left(512));
      const UploadResult upload = uploadBlock(link.term, c.image);
      EXPECT_EQ(upload.failure, "");
      EXPECT_EQ(upload.answer, ">");
      EXPECT_EQ(link.term.command("WFB=" + QByteArray::number(c.block)), QByteArray::number(c.block) + "\r\n>");
      EXPECT_EQ(readFlash(link.term, c.block), c.image.left(512));
    }
    EXPECT_EQ(readFlash(link.term, 36) + readFlash(link.term, 38), neighbours);
    // The buffer stays after a store, so a store can be repeated elsewhere.
    EXPECT_EQ(link.term.command("wfb = 38"), "38\r\n>");
    EXPECT_EQ(readFlash(link.term, 38), cases[2].image.left(512));
    ASSERT_EQ(link.sim.stop(), 0);
  }
  // A read sends only the start of a block; the saved flash shows the whole of each.
  for (const Case& c : cases)
    EXPECT_EQ(flashInStateFile(dir.filePath("module.state"), qint64(c.block) * kUploadBlockSize, kUploadBlockSize), c.image)
        << c.name;
  SimLink again(args);
  ASSERT_TRUE(again.ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readFlash(again.term, c.block), c.image.left(512));
  }
  EXPECT_EQ(readFlash(again.term, 38), cases[2].image.left(512));
}

TEST(SimUpload, AcksComeRightAfterTheFirstByteOfEachRun) {
  SimLink link;
  ASSERT_TRUE(link.ready());
  const QByteArray image = uploadImage(5);
  link.term.write("RCB=1\r");
  // One ACK and nothing else: no prompt, no line.
  EXPECT_EQ(link.term.readThenQuiet(1), acks(1));
  link.term.write(uploadHeader(blockSum(image)));
  EXPECT_EQ(link.term.readFor(50), "");
  int runs = 0;
  for (int run = 0; run < kUploadBlockSize; run += 128, ++runs) {
    SCOPED_TRACE(run);
    link.term.write(image.mid(run, 1));
    ASSERT_EQ(link.term.read(1), acks(1));
    link.term.write(image.mid(run + 1, 127));
    EXPECT_EQ(link.term.readFor(run == kUploadBlockSize - 128 ? 0 : 30), "");
    // A program that pauses between bytes is waited for.
    if (run == 2048) {
      EXPECT_EQ(link.term.readFor(400), "");
    }
  }
  EXPECT_EQ(runs, 32);
  EXPECT_EQ(link.term.readThenQuiet(1), ">");
  EXPECT_EQ(link.term.command("WFB=9"), "9\r\n>");
  EXPECT_EQ(readFlash(link.term, 9), image.left(512));

  // Sent without waiting, the block gets the same 1 + 32 ACKs, then the prompt.
  const QByteArray other = uploadImage(6);
  link.term.write("RCB=1\r" + uploadHeader(blockSum(other)) + other);
  EXPECT_EQ(link.term.readThenQuiet(34), acks(33) + ">");

  // A repeated RCB=1 (its ACK was lost on the way) starts over at the command line.
  link.term.write("RCB=1\r");
  EXPECT_EQ(link.term.read(1), acks(1));
  const UploadResult retried = uploadBlock(link.term, image);
  EXPECT_EQ(retried.failure, "");
  EXPECT_EQ(retried.answer, ">");
  EXPECT_EQ(link.term.command("WFB=10"), "10\r\n>");
  EXPECT_EQ(readFlash(link.term, 10), image.left(512));
}

TEST(SimUpload, BadSumOrUnfinishedBlockLeavesNothingToStore) {
  struct Case {
    const char* name;
    QByteArray sent;    // after RCB=1
    QByteArray answer;  // after the ACKs
    int acks;           // counting the one to RCB=1
  };
  const QByteArray image = uploadImage(21);
  const int sum = blockSum(image);
  ASSERT_NE(sum & 0xFF, sum >> 8);
  const int swapped = ((sum & 0xFF) << 8) | (sum >> 8);
  const Case cases[] = {
      {"sum one too high", uploadHeader(sum + 1) + image, "ERR checksum\r\n", 33},
      {"sum high byte first", uploadHeader(swapped) + image, "ERR checksum\r\n", 33},
      {"one byte short", uploadHeader(sum) + image.chopped(1), "", 33},
      {"first half only", uploadHeader(sum) + image.left(2048), "", 17},
      {"header only", uploadHeader(sum), "", 1},
      {"sum cut short", uploadHeader(sum).left(3), "", 1},
      {"nothing", "", "", 1},
  };
  // Silence ends a block after this long; the test waits well past it.
  SimLink link({"--receive-timeout", "250"});
  ASSERT_TRUE(link.ready());
  const QByteArray before = readFlash(link.term, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A good block first, so there is one that a failed block must forget.
    const UploadResult good = uploadBlock(link.term, uploadImage(99));
    ASSERT_EQ(good.answer, ">");
    link.term.write("RCB=1\r" + c.sent);
    EXPECT_EQ(link.term.readFor(1000), acks(c.acks) + c.answer);
    EXPECT_EQ(link.term.command("WFB=5"), "ERR no block received\r\n>");
  }
  EXPECT_EQ(readFlash(link.term, 5), before);
}

TEST(SimUpload, BadStoreAndReceiveCommandsAnswerErr) {
  struct Case {
    QByteArray command;
    QByteArray answer;
  };
  const Case cases[] = {
      {"WFB=5", "ERR no block received"},  // nothing uploaded yet
      {"WFB=1024", "ERR block out of range"}, {"WFB=-1", "ERR block out of range"}, {"WFB=", "ERR block out of range"},
      {"WFB=x", "ERR block out of range"},    {"RCB=0", "ERR bad value"},           {"RCB=2", "ERR bad value"},
  };
  SimLink link;
  ASSERT_TRUE(link.ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.toStdString());
    EXPECT_EQ(link.term.command(c.command), c.answer + "\r\n>");
  }
  // None of them left the module waiting for a block.
  EXPECT_EQ(link.term.command("254?"), "5.52 Zarvox.5\r\n>");
}

}  // namespace
}  // namespace zarvox::test
