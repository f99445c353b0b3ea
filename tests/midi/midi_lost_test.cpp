// Ports and servers that go away while the layer has ports open.
#include "tests/midi/midi_fixture.h"

using namespace zarvox;
using namespace zarvox::test;

// Each test starts with the peer's source and sink open, and with handlers that record each index
// reported lost and the line given for it.
class MidiLostTest : public MidiPortTest {
protected:
  void SetUp() override {
    MidiPortTest::SetUp();
    // The handlers are set before Open, so a port lost right after opening is still recorded.
    MidiInputPorts().setOnPortLost([this](int32_t i, const QString& line) {
      lostInputs.push_back(i);
      lostLines.append(line);
    });
    MidiOutputPorts().setOnPortLost([this](int32_t i, const QString& line) {
      lostOutputs.push_back(i);
      lostLines.append(line);
    });
    MidiInputPorts().Open(in);
    MidiOutputPorts().Open(out);
    ASSERT_TRUE(MidiInputPorts().IsOpen(in) && MidiOutputPorts().IsOpen(out));
  }
  std::vector<int32_t> lostInputs;
  std::vector<int32_t> lostOutputs;
  // The handler gets each port's line to log; these tests' handler logs nothing.
  QStringList lostLines;
};

TEST_F(MidiLostTest, APortThatGoesAwayIsLoggedAndReportedOnce) {
  peer->dropSource();
  ASSERT_TRUE(pumpUntil([&] { return !lostInputs.empty(); }));
  // Only the input is marked lost; losing the source leaves the output as it was.
  EXPECT_TRUE(MidiInputPorts().IsLost(in));
  EXPECT_FALSE(MidiOutputPorts().IsLost(out));

  peer->dropSink();
  ASSERT_TRUE(pumpUntil([&] { return !lostOutputs.empty(); }));
  EXPECT_TRUE(MidiOutputPorts().IsLost(out));
  MidiOutputPorts().Send(out, 0x90, 0x40, 0x7F);
  // Sending on a lost port sets the result to kMidiPortLost.
  EXPECT_EQ(MidiOutputPorts().MidiResult(), kMidiPortLost);

  // 100 ms more of events: a port reported a second time would add to the lists checked next.
  pumpUntil([] { return false; }, 100);
  EXPECT_EQ(lostInputs, std::vector<int32_t>{in});
  EXPECT_EQ(lostOutputs, std::vector<int32_t>{out});
  EXPECT_EQ(lostLines, (QStringList{"### ERROR: MIDI input port lost: ztest-src:src (the port went away)",
                                    "### ERROR: MIDI output port lost: ztest-sink:sink (the port went away)"}));
  // The log stays empty: each line goes only to the handler, which logs nothing here.
  EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(u'|').toStdString();

  MidiInputPorts().Close(in);
  MidiOutputPorts().Close(out);
  EXPECT_FALSE(MidiInputPorts().IsOpen(in) || MidiOutputPorts().IsOpen(out));
}

TEST_F(MidiLostTest, AServerThatStopsIsLoggedAndNothingHangs) {
  jack.stop();
  // libjack cannot close a stopped server's client once the process opened another.
  peer.reset();
  ASSERT_TRUE(pumpUntil([&] { return !lostInputs.empty() && !lostOutputs.empty(); }));
  EXPECT_EQ(lostLines.filter(QStringLiteral("port lost: ")).size(), 2) << lostLines.join(u'|').toStdString();
  // Both lines give the stopped server as the cause, not a port that went away.
  EXPECT_EQ(lostLines.filter(QStringLiteral("(the JACK server stopped)")).size(), 2);

  // More than RtMidi's 16 KB output ring: handed to RtMidi, these would wait for ever.
  auto& outputs = MidiOutputPorts();
  // 10000 three-byte messages are 30000 bytes, and the 20000-byte SysEx follows them.
  for (int i = 0; i < 10000; ++i) outputs.Send(out, 0x90, 0x40, 0x7F);
  outputs.SendSysEx(out, sysExOfSize(20000));
  EXPECT_EQ(outputs.MidiResult(), kMidiPortLost);

  MidiInputPorts().Close(in);
  outputs.Close(out);
  EXPECT_FALSE(MidiInputPorts().IsOpen(in) || outputs.IsOpen(out));
  MidiInputPorts().Rescan();
  outputs.Rescan();
  // A rescan with the server gone leaves both lists empty.
  EXPECT_EQ(MidiInputPorts().count(), 0);
  EXPECT_EQ(outputs.count(), 0);
}
