// The MIDI link against the simulator over a real JACK server.
#include "link/base/link_state.h"
#include "link/base/wait.h"
#include "link/command_layer.h"
#include "link/midi/midi_port_checks.h"
#include "link/midi/midi_ports.h"
#include "link/midi_port_management.h"
#include "link/serial/serial_line.h"
#include "link/sysex/sysex_messages.h"
#include "tests/link/link_fixture.h"
#include "tests/support/jack_server.h"
#include "tests/support/link_reset.h"
#include "tests/support/scripted_chooser.h"
#include "tests/support/sim_process.h"

#include <jack/jack.h>
#include <set>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// Copies the front of the shared receive buffer, so a result survives the next read that reuses
// it.
QByteArray blockData(int size) { return QByteArray(reinterpret_cast<const char*>(linkState().BlockReceiveBuffer.data()), size); }

}  // namespace

class MidiSimTest : public ::testing::Test {
protected:
  // The variable is set before any connect in the test body, so the MIDI link is opened against
  // the server `jack` started.
  void SetUp() override {
    ASSERT_TRUE(jack.started());
    qputenv("ZARVOX_MIDI_API", "jack");
  }
  // Both serial and MIDI state are reset, so the next test starts with nothing open.
  void TearDown() override { resetLink(LinkPorts::SerialAndMidi); }
  bool connectMidi() {
    ScriptedChooser chooser;
    return ConnectDevice(chooser);
  }
  // The serial port list is pointed at the simulator's link path, and the lastCable chooser picks
  // that cable.
  bool connectSerial(const SimProcess& sim) {
    qputenv("ZARVOX_SERIAL_PORTS", sim.linkPath().toLocal8Bit());
    ScriptedChooser chooser = ScriptedChooser::lastCable();
    return ConnectDevice(chooser);
  }
  // The result of QueryParam is ignored; callers compare only the reply text, which starts empty.
  QString query(int param) {
    QString reply;
    QueryParam(param, 1000, reply);
    return reply;
  }

  JackServer jack;
  LogCapture log;
  ValueCapture values;
};

TEST_F(MidiSimTest, ConnectFindsThePreselectedModulePortsAndVerifies) {
  SimProcess sim({"--midi", "--firmware", "5.61"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(connectMidi());
  EXPECT_TRUE(linkState().MidiOpen);
  EXPECT_TRUE(log.has("# MIDI connection opened"));
  EXPECT_TRUE(midiPortMemory().LastMidiInName.contains("Zarvox MIDI 1"));
  EXPECT_TRUE(midiPortMemory().LastMidiOutName.contains("Zarvox MIDI 1"));
  // The version follows --firmware. Without it the simulator answers "5.52 Zarvox.5", as the later
  // tests show.
  EXPECT_EQ(query(254), "5.61 Zarvox.5");

  // Our ports say what they are in a patchbay, and they are the ones joined to the module's.
  jack_client_t* probe = jack_client_open("zarvox-port-probe", JackNoStartServer, nullptr);
  ASSERT_NE(probe, nullptr);
  const jack_port_t* in = jack_port_by_name(probe, "zarvox5:Zarvox in");
  const jack_port_t* out = jack_port_by_name(probe, "zarvox5:Zarvox out");
  EXPECT_TRUE(in && jack_port_connected_to(in, "zarvox5-sim-out:Zarvox MIDI 1"));
  EXPECT_TRUE(out && jack_port_connected_to(out, "zarvox5-sim-in:Zarvox MIDI 1"));
  jack_client_close(probe);
}

TEST_F(MidiSimTest, EveryRequestGetsItsReply) {
  SimProcess sim({"--midi", "--owner", "Studio"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(connectMidi());

  QString reply;
  EXPECT_TRUE(SendCmd("254?", 1000, reply));  // 17 -> 18
  EXPECT_EQ(reply, "5.52 Zarvox.5");
  EXPECT_EQ(query(9990), "[OWNER: Studio]");

  EXPECT_TRUE(SendCmd("WEN=1", 1000, reply));  // 03 -> 02, status 0
  log.lines.clear();
  EXPECT_FALSE(SendCmd("NOSUCH=1", 1000, reply));  // refused through the status reply's error bit
  EXPECT_TRUE(log.has("# Status (SysEx): <1> [ CmdErr ]"));

  EXPECT_TRUE(SetParam(1000, 5, 1000, reply));  // 07 -> 02
  EXPECT_EQ(query(1000), "5");

  // Cleared first, so only the block read's values are counted.
  values.values.clear();
  // 09 -> 0A, 0A: both messages are in before the read returns.
  EXPECT_EQ(ReadParamBlock(1000, 128), 128);
  ASSERT_EQ(values.values.size(), 128u);
  std::set<int> params;
  // The 128 values must cover params 1000 through 1127.
  for (const auto& [p, v] : values.values) params.insert(p);
  EXPECT_EQ(*params.begin(), 1000);
  EXPECT_EQ(*params.rbegin(), 1127);
  // Param 1000 was set to 5 just above.
  EXPECT_EQ(values.values.front().second, 5);
  // A value from the block matches a fresh text query of the same param.
  EXPECT_EQ(QString::number(values.values[77].second), query(values.values[77].first));

  // Cleared before the ping, so the wait can be satisfied only by the ping's reply.
  linkState().SysExReplyArrived = false;
  SysExPing();  // 01 -> 02
  EXPECT_TRUE(WaitSysExReply(1000, true));
  EXPECT_FALSE(log.has("### WARNING: SysEx Response Timeout!"));
}

TEST_F(MidiSimTest, BlocksMatchWhatTheSerialLinkReads) {
  SimProcess sim({"--midi"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(connectMidi());
  ASSERT_TRUE(ReadFlashBlock(37));  // 1A -> 1B
  const QByteArray flashOverMidi = blockData(512);
  ASSERT_TRUE(ReadEepromImage());  // 1C -> 1D
  const QByteArray eepromOverMidi = blockData(4096);
  // MIDI is closed before the serial connect, so the second pair of reads goes over the serial
  // link only.
  CloseMidiPorts();

  ASSERT_TRUE(connectSerial(sim));
  ASSERT_TRUE(ReadFlashBlock(37));
  EXPECT_EQ(blockData(512), flashOverMidi);
  ASSERT_TRUE(ReadEepromImage());
  EXPECT_EQ(blockData(4096), eepromOverMidi);
  // The image is not all zeros, so the equality above is not met trivially.
  EXPECT_NE(eepromOverMidi.count('\0'), 4096);
}

TEST_F(MidiSimTest, UploadedBlockIsStoredAndTwoThousandMessagesInARowAreAnswered) {
  SimProcess sim({"--midi"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(connectMidi());
  auto& upload = UploadBuffer();
  // Bytes differ from chunk to chunk. Example: i = 300 gives (2100 + 1) & 0xFF = 53.
  for (int i = 0; i < 4096; ++i) upload[size_t(i)] = uint8_t((i * 7 + i / 256) & 0xFF);

  // JACK's dummy backend without realtime scheduling loses a rare message on an xrun;
  // an upload sends a chunk again when its reply does not come, and so does this.
  int answered = 0, resent = 0;
  for (int n = 0; n < 2000; ++n) {
    // The first argument steps by 32, from 0 to 4064, so 128 chunks span 4096 bytes, the size
    // written below.
    const int chunk = n % 128;
    for (int attempt = 0; attempt < 3; ++attempt) {
      SysExSendBlock(chunk * 32, chunk);  // 20 -> 02
      // Up to 3 attempts of 500 ms each. `resent` counts only attempts whose reply did not come,
      // and at most 10 of those are allowed over the run.
      if (WaitSysExReply(500, false)) {
        ++answered;
        break;
      }
      ++resent;
    }
  }
  EXPECT_EQ(answered, 2000);
  EXPECT_LE(resent, 10);
  // The last 128 chunks were one whole block: store it and read it back.
  SysExWriteBlock(900, 4096);  // 21 -> 02
  ASSERT_TRUE(WaitSysExReply(2000, true));
  // A read sends the first 512 bytes of the block.
  ASSERT_TRUE(ReadFlashBlock(900));
  EXPECT_EQ(blockData(512), QByteArray(reinterpret_cast<const char*>(upload.data()), 512));
}

TEST_F(MidiSimTest, ModuleThatRebootsIsFoundAgainByName) {
  SimProcess sim({"--midi", "--reboot-ms", "1500"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(connectMidi());
  // The reset is sent without waiting for a reply; the simulator stays away for 1500 ms.
  SendCmdNoReply("RST=1", 200);
  // Up to 8000 ms are allowed for the simulator to print its "midi: " line again.
  ASSERT_FALSE(sim.waitForLine("midi: ", 8000).isEmpty());
  CloseMidiPorts();
  // The ports must be found again, and checked, from the names remembered before the reboot.
  ReopenMidiPorts();
  EXPECT_TRUE(midiInputChecks().anyChecked());
  EXPECT_TRUE(midiOutputChecks().anyChecked());
  EXPECT_TRUE(VerifyLink(3));
  EXPECT_EQ(query(1511), "165");
}

TEST_F(MidiSimTest, SilentModuleTimesOutAndTheConnectFails) {
  // The simulator never answers, so the connect's verify is retried until it gives up and the link
  // is closed.
  SimProcess sim({"--midi", "--silent-after", "0"});
  ASSERT_TRUE(sim.started());
  EXPECT_FALSE(connectMidi());
  EXPECT_TRUE(log.has("# Communication verify, retry #3"));
  EXPECT_TRUE(log.has("# Connection closed due to errors."));
  EXPECT_FALSE(linkState().MidiOpen);
}

TEST_F(MidiSimTest, ConnectOverTheSerialLinkAndTheConnectsFailures) {
  SimProcess sim({"--midi"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(connectSerial(sim));
  EXPECT_TRUE(linkState().FtdiOpen);
  EXPECT_EQ(query(254), "5.52 Zarvox.5");
  CloseFtdiDevice();

  // MIDI chosen with the module's input checked but no output.
  struct NoOutput : DeviceChooser {
    DeviceChoice chooseDevice(const QList<QStringList>&, int) override {
      midiOutputChecks().uncheckAll();
      return {true, false, -1};
    }
  } noOutput;
  log.lines.clear();
  EXPECT_FALSE(ConnectDevice(noOutput));
  EXPECT_TRUE(log.has("### ERROR: MIDI port selection invalid!"));
  EXPECT_EQ(log.lines.last(), "# Connection closed due to errors.");

  // Cancel after the dialog: nothing opens, the closing lines still come.
  struct Cancel : DeviceChooser {
    DeviceChoice chooseDevice(const QList<QStringList>&, int) override { return {false, false, -1}; }
  } cancel;
  log.lines.clear();
  EXPECT_FALSE(ConnectDevice(cancel));
  // The last two log lines are an empty line and the closing line, even with nothing opened.
  EXPECT_EQ(log.lines.mid(log.lines.size() - 2), (QStringList{"", "# Connection closed due to errors."}));
  EXPECT_FALSE(linkState().MidiOpen || linkState().FtdiOpen);
}

TEST_F(MidiSimTest, SilentModuleOnTheSerialLinkFailsTheSync) {
  SimProcess sim({"--silent-after", "0"});
  ASSERT_TRUE(sim.started());
  EXPECT_FALSE(connectSerial(sim));
  EXPECT_TRUE(log.has("### ERROR: Sync failed"));
  EXPECT_TRUE(log.has("### ERROR: No response from Zarvox.5!"));
  EXPECT_FALSE(linkState().FtdiOpen);
}

TEST_F(MidiSimTest, ServerGoingAwayEndsTheLinkWithoutAHang) {
  SimProcess sim({"--midi"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(connectMidi());
  // The server is stopped under an open link, and the loop polls every 20 ms for up to 10 s.
  jack.stop();
  const Deadline deadline(10000);
  while (linkState().MidiOpen && !deadline.passed()) WaitMs(20);
  EXPECT_FALSE(linkState().MidiOpen);
  // Exactly one lost-link line is expected; on failure the whole log is printed, joined with '|'.
  EXPECT_EQ(log.lines.filter("### ERROR: MIDI link lost: MIDI ").size(), 1) << log.lines.join(u'|').toStdString();
  QString reply;
  // With the link closed, the query fails instead of waiting on a dead server.
  EXPECT_FALSE(QueryParam(254, 500, reply));
}
