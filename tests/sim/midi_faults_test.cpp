// Fault injection on the MIDI side: whole messages lost or altered, and a module that
// falls silent after a number of bytes on both links together.
#include "tests/sim/midi_sim.h"
#include "tests/sim/sysex_bytes.h"

#include <gtest/gtest.h>

namespace zarvox::test {
namespace {

TEST(SimMidiFaults, DropFirstRepliesLosesJustThose) {
  MidiSim sim(midiOnly({"--drop-first-replies", "2"}));
  ASSERT_TRUE(sim.ready());
  // Each round sends once and reads with collect instead of exchange: exchange resends up to three
  // times, and each resend would use up one of the two dropped replies.
  for (int i = 0; i < 2; ++i) {
    sim.peer->send(sysEx(0x01));
    EXPECT_EQ(sim.peer->collect(300), QList<QByteArray>{}) << i;
  }
  // The third ping is the first one answered, so exactly two replies were lost.
  EXPECT_EQ(sim.peer->exchange(sysEx(0x01)), QList<QByteArray>{statusReply(0)});
  // A different request is also answered with its full text, so dropping replies left the module's
  // state intact.
  EXPECT_EQ(sim.peer->exchange(sysEx(0x17, num14(254))), QList<QByteArray>{sysEx(0x18, "5.52 Zarvox.5")});
}

// At rate 1 no reply gets through. At rate 0.5 with seed 3, 30 pings should get about 15 answers.
// The bounds 6 and 24 are wide enough that occasional JACK losses do not fail the test, while a
// rate stuck at 0 or 1 still does.
TEST(SimMidiFaults, DropRateLosesWholeReplies) {
  {
    MidiSim all(midiOnly({"--drop-rate", "1"}));
    ASSERT_TRUE(all.ready());
    // One of the three requests is a group read that would be answered with two messages, and none
    // of those arrive either.
    for (const QByteArray& request : {sysEx(0x01), sysEx(0x17, num14(254)), sysEx(0x09, num14(1000) + num14(128))})
      all.peer->send(request);
    EXPECT_EQ(all.peer->collect(400), QList<QByteArray>{});
  }
  MidiSim half(midiOnly({"--drop-rate", "0.5", "--seed", "3"}));
  ASSERT_TRUE(half.ready());
  int answered = 0;
  for (int i = 0; i < 30; ++i) {
    half.peer->send(sysEx(0x01));
    // There is no resend here, so a lost reply counts as unanswered rather than being asked for
    // again.
    const QByteArray reply = half.peer->next(100);
    if (reply.isEmpty()) continue;
    EXPECT_EQ(reply, statusReply(0));
    ++answered;
  }
  EXPECT_GE(answered, 6);
  EXPECT_LE(answered, 24);
}

TEST(SimMidiFaults, FailBlockReadLeavesThatBlockUnanswered) {
  // Only block 801 is set to fail, so its neighbours 800 and 802 show that the fault is tied to
  // that one block.
  MidiSim sim(midiOnly({"--fail-block-read", "801"}));
  ASSERT_TRUE(sim.ready());
  sim.peer->send(sysEx(0x1A, num14(801) + num14(512)));
  // Nothing comes for the failed block within a full second, not even a status reply.
  EXPECT_EQ(sim.peer->collect(1000), QList<QByteArray>{});
  for (const int block : {800, 802}) EXPECT_EQ(sim.peer->exchange(sysEx(0x1A, num14(block) + num14(512))).size(), 1) << block;
  // The module goes on answering.
  EXPECT_EQ(sim.peer->exchange(sysEx(0x01)), QList<QByteArray>{statusReply(0)});
}

TEST(SimMidiFaults, CorruptRateAltersOneDataByteAndKeepsTheMessageValid) {
  struct Case {
    QByteArray request;
    int replies;
  };
  // Each case gives the number of reply messages it expects: the group read of 128 values gets
  // two, and each of the others gets one.
  const Case cases[] = {{sysEx(0x17, num14(254)), 1},
                        {sysEx(0x09, num14(1000) + num14(128)), 2},
                        {sysEx(0x1A, num14(5) + num14(512)), 1},
                        {sysEx(0x01), 1}};
  // One JACK server at a time in a process: the clean answers come from a first module.
  QList<QList<QByteArray>> expected;
  {
    // The reference module runs with default options, and its scope ends before `corrupt` is
    // built.
    MidiSim clean;
    ASSERT_TRUE(clean.ready());
    for (const Case& c : cases) expected.append(clean.peer->exchange(c.request, c.replies));
  }
  MidiSim corrupt(midiOnly({"--corrupt-rate", "1"}));
  ASSERT_TRUE(corrupt.ready());
  for (qsizetype k = 0; k < expected.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.request.toHex(' ').toStdString());
    const QList<QByteArray> got = corrupt.peer->exchange(c.request, c.replies);
    // This guards the index `expected[k][m]` below, and `got` is checked in the same way.
    ASSERT_EQ(expected[k].size(), c.replies);
    ASSERT_EQ(got.size(), c.replies);
    for (int m = 0; m < c.replies; ++m) {
      const QByteArray& message = got[m];
      const QByteArray& clean = expected[k][m];
      ASSERT_EQ(message.size(), clean.size());
      // The first six bytes match the clean reply, so header and reply command survive the
      // corruption.
      EXPECT_EQ(message.left(6), clean.left(6));
      EXPECT_EQ(message.back(), char(0xF7));
      int differing = 0;
      // Only bytes between the header and the final F7 are checked. Each must stay below 0x80, as
      // a SysEx data byte must.
      for (qsizetype i = 6; i < message.size() - 1; ++i) {
        EXPECT_LT(static_cast<unsigned char>(message[i]), 0x80) << i;
        differing += message[i] != clean[i];
      }
      // Exactly one byte differs in every message, including each of the two messages of the group
      // read.
      EXPECT_EQ(differing, 1) << m;
    }
  }
}

TEST(SimMidiFaults, SilentAfterCountsTheBytesOfBothLinks) {
  // "5.52 Zarvox.5\r\n>" takes 16 bytes, a status reply 8.
  struct Case {
    const char* limit;
    bool statusFits;
  };
  // Worked numbers: the 16-byte serial answer plus the 8-byte status reply is 24. A limit of 24
  // lets both through, but a limit of 20 does not, so the status reply is withheld.
  for (const Case& c : {Case{"24", true}, Case{"20", false}}) {
    SCOPED_TRACE(c.limit);
    MidiSim sim(bothLinks({"--silent-after", c.limit}));
    ASSERT_TRUE(sim.ready());
    // This answer uses the first 16 bytes of the limit in both rounds.
    EXPECT_EQ(sim.term->command("254?"), "5.52 Zarvox.5\r\n>");
    if (c.statusFits) {
      EXPECT_EQ(sim.peer->exchange(sysEx(0x01)), QList<QByteArray>{statusReply(0)});
    } else {
      // A message is sent whole or not at all; one that does not fit silences the module.
      sim.peer->send(sysEx(0x01));
      EXPECT_EQ(sim.peer->collect(300), QList<QByteArray>{});
    }
    // In both rounds the limit is now reached, at exactly 24 or with the reply held back, so
    // neither link answers any more.
    sim.term->write("254?\r");
    EXPECT_EQ(sim.term->readFor(200), "");
    sim.peer->send(sysEx(0x01));
    EXPECT_EQ(sim.peer->collect(300), QList<QByteArray>{});
    // Going silent is not an exit: the process still stops with code 0.
    EXPECT_EQ(sim.sim.stop(), 0);
  }
}

}  // namespace
}  // namespace zarvox::test
