// The port layer against a peer program on a real JACK server: what goes in and out.
#include "tests/midi/midi_fixture.h"

#include "link/midi_port_management.h"

#include <QFileInfo>

using namespace zarvox;
using namespace zarvox::test;

// The fixture found `in` as the peer's source, and every message it receives is recorded by the
// MidiCapture.
TEST_F(MidiPortTest, ShortMessagesArriveThroughOnMidiData) {
  MidiInputPorts().Open(in);
  ASSERT_TRUE(MidiInputPorts().IsOpen(in));
  EXPECT_EQ(MidiInputPorts().MidiResult(), kMidiOk);

  // Clock and active sensing are dropped; a two-byte message gets a zero second data byte.
  for (const char* hex : {"90407F", "F8", "C511", "FE", "B37800"}) peer->send(QByteArray::fromHex(hex));
  // Three calls are expected: five messages were sent, minus the two timing bytes F8 and FE.
  ASSERT_TRUE(pumpUntil([&] { return capture.size() >= 3; }));
  // A condition that never holds only runs events for 50 ms, which gives an unexpected fourth call
  // time to arrive before the count is checked.
  pumpUntil([] { return false; }, 50);

  const auto calls = capture.calls();
  ASSERT_EQ(calls.size(), 3u);
  const char* expected[] = {"90407f", "c51100", "b37800"};
  for (size_t i = 0; i < calls.size(); ++i) {
    // Each call names the set's index the port was opened under.
    EXPECT_EQ(calls[i].index, in);
    EXPECT_FALSE(calls[i].sysEx);
    EXPECT_EQ(calls[i].bytes.toHex(), expected[i]);
  }
}

TEST_F(MidiPortTest, LongSysExArrivesInPiecesOfAtMost8192Bytes) {
  MidiInputPorts().Open(in);
  ASSERT_TRUE(MidiInputPorts().IsOpen(in));
  const QByteArray shortOne = QByteArray::fromHex("F00020043301F7");
  // 20000 bytes go out as four events of 5000 with an F8 after each; cut at the buffer size of
  // 8192 they come back as 8192, 8192 and 3616, which with the short one makes four calls.
  const QByteArray longOne = sysExOfSize(20000);
  peer->send(shortOne);
  // The long one comes as several events, with clock ticks between them as a running
  // sequencer sends them.
  for (qsizetype at = 0; at < longOne.size(); at += 5000) {
    peer->send(longOne.mid(at, 5000));
    peer->send(QByteArray::fromHex("F8"));
  }

  ASSERT_TRUE(pumpUntil([&] { return capture.size() >= 4; }));
  const auto calls = capture.calls();
  ASSERT_EQ(calls.size(), 4u);
  // The short SysEx, sent first, comes whole and ahead of the long one's pieces.
  EXPECT_EQ(calls[0].bytes, shortOne);
  QByteArray joined;
  for (size_t i = 1; i < calls.size(); ++i) {
    EXPECT_TRUE(calls[i].sysEx);
    EXPECT_EQ(calls[i].index, in);
    EXPECT_LE(calls[i].bytes.size(), kSysExBufferSize);
    joined += calls[i].bytes;
  }
  // The first piece is full, so pieces are cut at the buffer size and not where the peer's
  // 5000-byte events ended.
  EXPECT_EQ(calls[1].bytes.size(), kSysExBufferSize);
  // The joined pieces equal the 20000 bytes exactly, so none of the F8 ticks between events got
  // into the SysEx.
  EXPECT_EQ(joined, longOne);
}

TEST_F(MidiPortTest, OpenFindsItsPortAfterTheListChanged) {
  // Two sources; the one listed first goes away, so the other moves up on the platform's
  // list while the set's index stays.
  QString error;
  auto extra = sim::JackMidiPort::openOutput("ztest-extra", "src", &error);
  ASSERT_TRUE(extra) << error.toStdString();
  auto& inputs = MidiInputPorts();
  // A rescan lists both sources before their indexes are looked up.
  inputs.Rescan();
  const int32_t peerIndex = inputs.indexOf(QString::fromLatin1(MidiPeer::kSource));
  const int32_t extraIndex = inputs.indexOf(QStringLiteral("ztest-extra:src"));
  ASSERT_GE(peerIndex, 0);
  ASSERT_GE(extraIndex, 0);
  // The source listed later is kept and the earlier one removed, so the kept one is the port whose
  // position on the platform's list moves up by one.
  const bool keepExtra = extraIndex > peerIndex;
  const int32_t kept = keepExtra ? extraIndex : peerIndex;
  if (keepExtra)
    peer->dropSource();
  else
    extra.reset();

  // There is no rescan between the removal and Open, so `kept` is still the index from the old
  // list.
  inputs.Open(kept);
  ASSERT_TRUE(inputs.IsOpen(kept));
  const QByteArray noteOn = QByteArray::fromHex("903C40");
  if (keepExtra)
    ASSERT_TRUE(extra->send(sim::sysex::Message(noteOn.begin(), noteOn.end()), &error)) << error.toStdString();
  else
    peer->send(noteOn);
  ASSERT_TRUE(pumpUntil([&] { return capture.size() >= 1; }));
  // The call names the set's index `kept`, not the port's new position on the platform's list.
  EXPECT_EQ(capture.calls()[0].index, kept);
  EXPECT_EQ(capture.calls()[0].bytes.toHex(), "903c40");
}

TEST_F(MidiPortTest, OutputSendsShortMessagesAsGiven) {
  auto& outputs = MidiOutputPorts();
  outputs.Open(out);
  ASSERT_TRUE(outputs.IsOpen(out));
  outputs.Send(out, 0x90, 0x40, 0x7F);
  // All sound off on channel 3 goes out as controller B3 78 00, and the system reset as FF 00 00.
  outputs.SendAllSoundOff(out, 3);
  outputs.SendSystemReset(out);
  EXPECT_EQ(outputs.MidiResult(), kMidiOk);
  // Closing at once neither loses what was sent nor lets the peer read it again.
  outputs.Close(out);

  ASSERT_TRUE(pumpUntil([&] { return peer->received().size() >= 3; }));
  // After the three messages arrive, 100 ms more would show any message the peer got twice.
  pumpUntil([] { return false; }, 100);
  const auto got = peer->received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].toHex(' '), "90 40 7f");
  EXPECT_EQ(got[1].toHex(' '), "b3 78 00");
  EXPECT_EQ(got[2].toHex(' '), "ff 00 00");
}

TEST_F(MidiPortTest, SysExSentThroughTheLayerArrivesByteExact) {
  auto& outputs = MidiOutputPorts();
  outputs.Open(out);
  ASSERT_TRUE(outputs.IsOpen(out)) << "result " << outputs.MidiResult() << ": " << log.lines.join(u'|').toStdString();
  const QByteArray longOne = sysExOfSize(20000);
  // The text form takes spaced, lower-case hex; the bytes form takes the 20000-byte SysEx, which
  // the sink gets joined into one message.
  outputs.SendSysEx(out, QStringLiteral("f0 00 20 04 33 01 f7"));
  outputs.SendSysEx(out, longOne);
  EXPECT_EQ(outputs.MidiResult(), kMidiOk);
  // A malformed text sends nothing.
  EXPECT_THROW(outputs.SendSysEx(out, QStringLiteral("F0002004")), SysExTextError);

  // Only the two good messages are waited for; 50 ms more lets a third one show if the malformed
  // text had sent anything.
  ASSERT_TRUE(pumpUntil([&] { return peer->received().size() >= 2; }));
  pumpUntil([] { return false; }, 50);
  const auto got = peer->received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].toHex(' '), "f0 00 20 04 33 01 f7");
  EXPECT_EQ(got[1], longOne);
}

TEST_F(MidiPortTest, ClosedPortsAndIndexesOutsideTheListChangeNothing) {
  auto& outputs = MidiOutputPorts();
  auto& inputs = MidiInputPorts();
  const QByteArray sysEx = QByteArray::fromHex("F00020043301F7");
  // -1, count() (one past the last) and 1000 are all outside the list.
  const std::vector<int32_t> outside = {-1, outputs.count(), 1000};
  std::vector<int32_t> closedOrOutside = outside;
  // `out` is in the list but still closed here, since the fixture opens nothing.
  closedOrOutside.push_back(out);
  // `in` is also closed here, so the input set's Close is tried on it too.
  std::vector<int32_t> inputsClosedOrOutside = {-1, inputs.count(), in};
  const struct {
    const char* what;
    TMidiDevices& set;
    std::function<void(int32_t)> operation;
    const std::vector<int32_t>& indexes;
  } cases[] = {
      {"Send", outputs, [&](int32_t i) { outputs.Send(i, 0x90, 0x40, 0x7F); }, closedOrOutside},
      {"SendSystemReset", outputs, [&](int32_t i) { outputs.SendSystemReset(i); }, closedOrOutside},
      {"SendAllSoundOff", outputs, [&](int32_t i) { outputs.SendAllSoundOff(i, 3); }, closedOrOutside},
      {"SendSysEx bytes", outputs, [&](int32_t i) { outputs.SendSysEx(i, sysEx); }, closedOrOutside},
      {"SendSysEx text", outputs, [&](int32_t i) { outputs.SendSysEx(i, QStringLiteral("F0 00 20 04 33 01 F7")); },
       closedOrOutside},
      {"output Close", outputs, [&](int32_t i) { outputs.Close(i); }, closedOrOutside},
      {"output Open", outputs, [&](int32_t i) { outputs.Open(i); }, outside},
      {"input Close", inputs, [&](int32_t i) { inputs.Close(i); }, inputsClosedOrOutside},
      {"input Open", inputs, [&](int32_t i) { inputs.Open(i); }, outside},
  };
  // This marker is put into the result before each call, so any call that wrote the result would
  // change it.
  constexpr uint32_t kEarlier = 0xBEEF;
  for (const auto& c : cases) {
    for (int32_t index : c.indexes) {
      c.set.SetMidiResult(kEarlier);
      c.operation(index);
      EXPECT_EQ(c.set.MidiResult(), kEarlier) << c.what << " on " << index;
      // A null handle after each call shows that none of them opened a port.
      EXPECT_EQ(c.set.PortHandle(index), nullptr) << c.what << " on " << index;
    }
  }

  // Only what goes through an open port reaches the peer.
  outputs.Open(out);
  // Exactly one message, 80 40 00, reaches the peer, so none of the earlier calls on the closed
  // `out` sent anything.
  outputs.Send(out, 0x80, 0x40, 0x00);
  ASSERT_TRUE(pumpUntil([&] { return !peer->received().empty(); }));
  pumpUntil([] { return false; }, 50);
  ASSERT_EQ(peer->received().size(), 1u);
  EXPECT_EQ(peer->received()[0].toHex(), "804000");
}

TEST_F(MidiPortTest, HundredOpenCloseCyclesWorkAndLeaveNoClientBehind) {
  auto& outputs = MidiOutputPorts();
  auto& inputs = MidiInputPorts();
  // The count is taken first, and at the end it must come back to this number, so clients that
  // already existed do not fail the test.
  const int clientsBefore = jack.clientsNamed(QStringLiteral("zarvox5"));
  // Each cycle sends at once after opening: nothing may be lost while JACK connects.
  for (size_t i = 0; i < 100; ++i) {
    inputs.Open(in);
    outputs.Open(out);
    ASSERT_TRUE(inputs.IsOpen(in) && outputs.IsOpen(out))
        << "cycle " << i << ", results " << inputs.MidiResult() << " " << outputs.MidiResult() << ": "
        << log.lines.join(u'|').toStdString();
    // Each cycle sends one note on in and one note off out and waits for exactly i + 1 in each
    // direction, so a message lost or doubled in any cycle fails that cycle.
    peer->send(QByteArray::fromHex("903C40"));
    outputs.Send(out, 0x80, 0x3C, 0x00);
    ASSERT_TRUE(pumpUntil([&] { return capture.size() == i + 1 && peer->received().size() == i + 1; }))
        << "cycle " << i << ": " << capture.size() << " in, " << peer->received().size() << " out" << [&] {
             std::string all;
             for (const auto& m : peer->received()) all += " " + m.toHex().toStdString();
             return all;
           }();
    inputs.Close(in);
    outputs.Close(out);
    ASSERT_FALSE(inputs.IsOpen(in) || outputs.IsOpen(out)) << "cycle " << i;
  }
  // The last close ends on the JACK call thread, within its own deadline; a client left
  // for good would still be there after it.
  EXPECT_TRUE(pumpUntil([&] { return jack.clientsNamed(QStringLiteral("zarvox5")) == clientsBefore; }, 6000))
      << jack.clientsNamed(QStringLiteral("zarvox5")) << " clients named zarvox5, " << clientsBefore << " before";
  // The last message in each direction is the last cycle's, so the final open worked both ways.
  EXPECT_EQ(capture.calls().back().bytes.toHex(), "903c40");
  EXPECT_EQ(peer->received().back().toHex(), "803c00");
}

// Not a fixture test: the server is started here so that it can be stopped partway through.
TEST(MidiService, NoServiceGivesEmptyListsAndOneLogLine) {
  JackServer jack;
  ASSERT_TRUE(jack.started());
  qputenv("ZARVOX_MIDI_API", "jack");
  auto peer = std::make_unique<MidiPeer>();
  MidiInputPorts().Rescan();
  MidiOutputPorts().Rescan();
  // With the server running both lists are filled, so the empty lists later come from the stopped
  // server.
  ASSERT_GT(MidiInputPorts().count(), 0);
  ASSERT_GT(MidiOutputPorts().count(), 0);
  jack.stop();
  peer.reset();

  std::vector<const char*> choices = {"jack"};
  // Without a sequencer device ALSA is as absent as the stopped server.
  if (!QFileInfo::exists(QStringLiteral("/dev/snd/seq"))) choices.insert(choices.end(), {"alsa", "automatic"});
  for (const char* choice : choices) {
    // A new capture for each choice, so the one line counted below is that choice's own.
    LogCapture log;
    qputenv("ZARVOX_MIDI_API", choice);
    MidiInputPorts().Rescan();
    MidiOutputPorts().Rescan();
    pumpUntil([] { return false; }, 50);
    // A rescan says nothing: the line is for where MIDI ports are looked for, once for both sets.
    EXPECT_TRUE(log.lines.isEmpty()) << choice << ": " << log.lines.join(u'|').toStdString();
    // Only this call writes the line, once for both sets.
    ReportMidiServiceProblem();
    ASSERT_EQ(log.lines.size(), 1) << choice << ": " << log.lines.join(u'|').toStdString();
    EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("# INFO: No MIDI service ("))) << log.lines[0].toStdString();
    EXPECT_EQ(MidiInputPorts().count(), 0) << choice;
    EXPECT_EQ(MidiOutputPorts().count(), 0) << choice;

    // The result is set to kMidiOk first, so if it is still kMidiOk afterwards, Open and Send on
    // index 0 of the empty lists wrote nothing.
    MidiOutputPorts().SetMidiResult(kMidiOk);
    MidiInputPorts().Open(0);
    MidiOutputPorts().Open(0);
    MidiOutputPorts().Send(0, 0x90, 0x40, 0x7F);
    EXPECT_FALSE(MidiInputPorts().IsOpen(0) || MidiOutputPorts().IsOpen(0));
    EXPECT_EQ(MidiOutputPorts().MidiResult(), kMidiOk);
  }
}
