// Fault injection: NAKs, spoilt checksums, lost and altered bytes, a module that stops.
#include "tests/sim/sim_link.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace zarvox::test {
namespace {

QByteArray goodReply(const QByteArray& reply) {
  // ACK, the 7-byte frame of one value, its checksum checked.
  if (reply.size() != 8 || reply[0] != '\x06') return {};
  return static_cast<unsigned char>(reply[7]) == frameSum(reply.mid(1, 6)) ? reply : QByteArray();
}

TEST(SimFaults, NakFirstRefusesTheFirstValidRequests) {
  SimLink link({"--nak-first", "2"});
  ASSERT_TRUE(link.ready());
  // A request with a bad checksum is refused anyway and does not count.
  QByteArray bad = readRequest(1000, 1);
  bad.back() = static_cast<char>(bad.back() + 1);
  link.term.write(bad);
  EXPECT_EQ(link.term.readThenQuiet(1), "\x15");
  for (int i = 0; i < 2; ++i) {
    link.term.write(readRequest(1000, 1));
    EXPECT_EQ(link.term.readThenQuiet(1), "\x15") << "request " << i;
  }
  link.term.write(readRequest(1000, 1));
  EXPECT_FALSE(goodReply(link.term.readThenQuiet(8)).isEmpty());
  EXPECT_EQ(link.term.command("254?"), "5.52 Zarvox.5\r\n>");
}

TEST(SimFaults, NakRateRefusesAShareOfRequests) {
  SimLink link({"--nak-rate", "0.5", "--seed", "3"});
  ASSERT_TRUE(link.ready());
  int naks = 0;
  int answers = 0;
  for (int i = 0; i < 40; ++i) {
    link.term.write(readRequest(1000, 1));
    const QByteArray reply = link.term.read(1, 1000);
    if (reply == "\x15") {
      ++naks;
    } else {
      ASSERT_FALSE(goodReply(reply + link.term.read(7)).isEmpty());
      ++answers;
    }
  }
  EXPECT_GT(naks, 8);
  EXPECT_GT(answers, 8);
  EXPECT_EQ(link.term.readFor(100), "");
}

TEST(SimFaults, CorruptFirstFramesSpoilsOnlyThoseChecksums) {
  SimLink link({"--corrupt-first-frames", "2"});
  ASSERT_TRUE(link.ready());
  QByteArray replies[3];
  for (QByteArray& reply : replies) {
    link.term.write(readRequest(1000, 1));
    reply = link.term.read(8);
    ASSERT_EQ(reply.size(), 8);
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(static_cast<unsigned char>(replies[i][7]), frameSum(replies[i].mid(1, 6))) << i;
    EXPECT_EQ(replies[i].chopped(1), replies[2].chopped(1)) << i;
  }
  EXPECT_FALSE(goodReply(replies[2]).isEmpty());
}

TEST(SimFaults, SilentAfterStopsSendingAndListeningButKeepsTheLink) {
  // "5.52 Zarvox.5\r\n>" is 16 bytes; the second answer is cut after 4.
  SimLink link({"--silent-after", "20"});
  ASSERT_TRUE(link.ready());
  EXPECT_EQ(link.term.command("254?"), "5.52 Zarvox.5\r\n>");
  link.term.write("254?\r");
  EXPECT_EQ(link.term.readThenQuiet(4, 300), "5.52");
  link.term.write("\r1000?\r" + readRequest(1000, 1));
  EXPECT_EQ(link.term.readFor(300), "");
  EXPECT_TRUE(QFileInfo::exists(link.sim.linkPath()));
  EXPECT_EQ(link.sim.stop(), 0);
}

// The answers to a fixed exchange, with whatever faults the options ask for.
QByteArray exchange(const QStringList& args) {
  SimLink link(args);
  if (!link.ready()) return "not started";
  QByteArray received;
  for (int i = 0; i < 4; ++i) {
    link.term.write("254?\r" + readRequest(1000, 0));
    received += link.term.readFor(150);
  }
  // A late answer still lands in the total: only the end has to wait for stragglers.
  return received + link.term.readFor(500);
}

TEST(SimFaults, DropAndCorruptFollowTheSeed) {
  const QByteArray clean = exchange({});
  ASSERT_EQ(clean.size(), 4 * (16 + 1 + 5 + 256 + 1));
  const QStringList faulty{"--drop-rate", "0.1", "--corrupt-rate", "0.05", "--seed", "7"};
  const QByteArray first = exchange(faulty);
  EXPECT_EQ(exchange(faulty), first);
  EXPECT_NE(exchange({"--drop-rate", "0.1", "--corrupt-rate", "0.05", "--seed", "8"}), first);
  // About a tenth lost; of the rest, some altered.
  EXPECT_GT(first.size(), clean.size() * 8 / 10);
  EXPECT_LT(first.size(), clean.size() * 95 / 100);

  const QByteArray dropped = exchange({"--drop-rate", "1"});
  EXPECT_EQ(dropped, "");
  const QByteArray corrupted = exchange({"--corrupt-rate", "1"});
  ASSERT_EQ(corrupted.size(), clean.size());
  qsizetype unchanged = 0;
  for (qsizetype i = 0; i < clean.size(); ++i) unchanged += corrupted[i] == clean[i];
  EXPECT_EQ(unchanged, 0);
}

TEST(SimFaults, UnplugAfterClosesTheLinkAtThatByteForGood) {
  // "5.52 Zarvox.5\r\n>" is 16 bytes; the cable goes 4 bytes into the second answer.
  SimLink link({"--unplug-after", "20"});
  ASSERT_TRUE(link.ready());
  EXPECT_EQ(link.term.command("254?"), "5.52 Zarvox.5\r\n>");
  link.term.write("254?\r");
  // What was on its way when the terminal closed may be lost with it; never more.
  const QByteArray cut = link.term.readThenQuiet(16, 300);
  EXPECT_TRUE(QByteArray("5.52").startsWith(cut)) << cut.toStdString();
  EXPECT_TRUE(link.term.hungUp(3000));
  EXPECT_EQ(link.sim.waitForLine("serial: "), "serial: off");
  EXPECT_FALSE(QFileInfo::exists(link.sim.linkPath()));
  // No link left to serve: it ends as after a normal stop.
  EXPECT_EQ(link.sim.waitForExit(5000), 0);
}

TEST(SimFaults, RebootAfterRestartsTheModuleByItselfAtThatByte) {
  SimLink link({"--reboot-after", "20", "--reboot-ms", "1500"});
  ASSERT_TRUE(link.ready());
  EXPECT_EQ(link.term.command("254?"), "5.52 Zarvox.5\r\n>");
  link.term.write("254?\r");
  // The module goes quiet at byte 20, 4 bytes into this answer, hears nothing while away
  // and announces its return; only then is a command answered.
  EXPECT_EQ(link.term.readFor(300), "5.52");
  link.term.write("1000?\r");
  const QByteArray away = link.term.readFor(4000);
  EXPECT_EQ(away, "Zarvox.5 ready\r\n>");
  EXPECT_EQ(link.term.command("254?"), "5.52 Zarvox.5\r\n>");
  // Only once: the bytes sent since do not restart it again.
  EXPECT_EQ(link.term.readFor(500), "");
}

}  // namespace
}  // namespace zarvox::test
