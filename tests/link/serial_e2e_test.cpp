// The serial link against the simulator over a real pseudo-terminal.
#include "link/base/link_state.h"
#include "link/base/wait.h"
#include "link/serial/receive_pump.h"
#include "link/serial/serial_frames.h"
#include "link/serial/serial_line.h"
#include "tests/link/link_fixture.h"
#include "tests/link/sim_serial.h"
#include "tests/support/link_reset.h"
#include "tests/support/sim_process.h"

#include <QElapsedTimer>
#include <csignal>
#include <map>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// A 16-bit sum that wraps: 300 bytes of 0xFF give 76500 - 65536 = 10964. It is used only to
// compare blocks and to see that they are not empty.
uint16_t sum16(const uint8_t* data, int n) {
  uint16_t s = 0;
  for (int i = 0; i < n; ++i) s = uint16_t(s + data[i]);
  return s;
}

}  // namespace

class SerialSimTest : public ::testing::Test {
protected:
  void TearDown() override { resetLink(); }
  // Returns -1 when no prompt comes within 500 ms. QString::toInt gives 0 for a reply that is not
  // a number.
  int queryInt(const QString& command) {
    if (!SendLineAwaitPrompt(command, 500)) return -1;
    return linkState().LastSerialReply.toInt();
  }
  LogCapture log;
  ValueCapture values;
};

TEST_F(SerialSimTest, CommandsRepliesAndTheIdentity) {
  SimProcess sim({"--firmware", "5.52", "--owner", "Studio"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(openSimulator(sim));
  ASSERT_TRUE(SendLineAwaitPrompt("254?", 500));
  EXPECT_EQ(linkState().LastSerialReply, "5.52 Zarvox.5");
  ASSERT_TRUE(SendLineAwaitPrompt("9990?", 500));
  EXPECT_EQ(linkState().LastSerialReply, "[OWNER: Studio]");
  EXPECT_EQ(queryInt("1511?"), 165);
  ASSERT_TRUE(SendLineAwaitPrompt("1000=7", 500));
  EXPECT_EQ(queryInt("1000?"), 7);
  // An unknown command still ends with a prompt, and its reply text carries "ERR".
  ASSERT_TRUE(SendLineAwaitPrompt("NOSUCH=1", 500));
  EXPECT_TRUE(linkState().LastSerialReply.contains("ERR"));
}

TEST_F(SerialSimTest, FramesAndBlocksArriveWhole) {
  SimProcess sim;
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(openSimulator(sim));

  // Three spot checks show that the binary frame and the text queries give the same values.
  ASSERT_TRUE(ReadValueFrame(1000, 128));
  ASSERT_EQ(values.values.size(), 128u);
  for (int i : {0, 5, 127}) {
    EXPECT_EQ(values.values[i].first, 1000 + i);
    EXPECT_EQ(values.values[i].second, queryInt(QString::number(1000 + i) + "?")) << i;
  }

  // The 512-byte block is read twice, with the 4096-byte block in between, so any change in its
  // data would show.
  ASSERT_TRUE(ReceiveDataFlashBlock("8702=5", 512));
  const uint16_t flashSum = sum16(linkState().BlockReceiveBuffer.data(), 512);
  ASSERT_TRUE(ReceiveDataFlashBlock("8701=0", 4096));
  // This is a reference to the shared buffer, so it is checked before the next read overwrites it.
  const auto& eeprom = linkState().BlockReceiveBuffer;
  EXPECT_NE(sum16(eeprom.data(), 4096), 0);
  EXPECT_TRUE(std::any_of(eeprom.begin(), eeprom.begin() + 4096, [](uint8_t b) { return b != 0; }));
  // The same block twice gives the same data.
  ASSERT_TRUE(ReceiveDataFlashBlock("8702=5", 512));
  EXPECT_EQ(sum16(linkState().BlockReceiveBuffer.data(), 512), flashSum);
  // Text commands still work after the binary transfers.
  EXPECT_EQ(queryInt("1511?"), 165);
  EXPECT_FALSE(log.has("### ERROR: Checksum failed!"));
}

TEST_F(SerialSimTest, PumpTakesUnaskedFramesLinesAndPrompts) {
  SimProcess sim;
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(openSimulator(sim));
  // The pump is created after the open; the signal makes the simulator send a value nobody asked
  // for.
  ReceivePump pump;
  sim.sendSignal(SIGUSR1);
  QElapsedTimer t;
  t.start();
  while (values.values.empty() && t.elapsed() < 3000) WaitMs(20);
  ASSERT_FALSE(values.values.empty());
  const auto [param, value] = values.values.back();
  // The last unasked value must match what a text query returns for the same param.
  EXPECT_EQ(queryInt(QString::number(param) + "?"), value);

  sim.sendSignal(SIGUSR2);
  // Cleared first, so only the line sent after the signal can satisfy the check below.
  linkState().LastSerialReply.clear();
  t.restart();
  while (!log.has(">") && t.elapsed() < 3000) WaitMs(20);
  EXPECT_TRUE(linkState().LastSerialReply.contains("Zarvox"));
  EXPECT_TRUE(log.has(">"));
}

TEST_F(SerialSimTest, CorruptedAndRefusedFramesAreRequestedAgain) {
  SimProcess sim({"--corrupt-first-frames", "1", "--nak-first", "1"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(openSimulator(sim));
  ASSERT_TRUE(ReadValueFrame(1000, 16));
  EXPECT_FALSE(log.has("### ERROR: Retry count exceeded!"));
  // Refused, then corrupted (its values are not handed on: its sum failed), then good.
  EXPECT_EQ(values.values.size(), 16u);
}

TEST_F(SerialSimTest, SilentModuleEndsInTimeoutsNotHangs) {
  SimProcess sim({"--silent-after", "8"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(openSimulator(sim));  // the prompt is the first byte sent
  EXPECT_FALSE(SendLineAwaitPrompt("254?", 200));
  EXPECT_TRUE(log.has("### ERROR: Termination Timeout!"));
  EXPECT_FALSE(ReadValueFrame(1000, 16));
  EXPECT_TRUE(log.has("### ERROR: Retry count exceeded!"));
  EXPECT_FALSE(ReceiveDataFlashBlock("8701=0", 4096));
  EXPECT_TRUE(log.has("### ERROR: Block Receive failed!"));
  EXPECT_FALSE(SyncPrompt());
}

TEST_F(SerialSimTest, NoisyLineStillGivesCorrectDataOrAClearFailure) {
  // The fixed seed makes the corrupted and dropped bytes fall in the same places on every run.
  SimProcess sim({"--corrupt-rate", "0.002", "--drop-rate", "0.002", "--seed", "7"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(openSimulator(sim));
  int good = 0;
  for (int i = 0; i < 10; ++i) {
    values.values.clear();
    if (ReadValueFrame(1000, 128)) ++good;
  }
  // Most frames pass on a line this clean; each failure was retried and logged.
  EXPECT_GE(good, 8);
  // A sync after the noisy reads must give a clean text exchange again.
  ASSERT_TRUE(SyncPrompt());
  EXPECT_EQ(queryInt("1511?"), 165);
}

TEST_F(SerialSimTest, SimulatorGoingAwayClosesTheLink) {
  // Held in a pointer so the simulator process can be ended partway through the test.
  auto sim = std::make_unique<SimProcess>();
  ASSERT_TRUE(sim->started());
  ASSERT_TRUE(openSimulator(*sim));
  sim.reset();
  // Both sends fail. The loss is logged only once, and after it the link is closed.
  EXPECT_FALSE(SendLineAwaitPrompt("254?", 300));
  EXPECT_FALSE(SendLineAwaitPrompt("254?", 300));
  EXPECT_FALSE(linkState().FtdiOpen);
  EXPECT_EQ(log.lines.filter("### ERROR: Serial device lost").size(), 1);
}

TEST_F(SerialSimTest, PortCanBeClosedAndOpenedAgain) {
  SimProcess sim;
  ASSERT_TRUE(sim.started());
  // The same simulator is opened, used and closed three times in a row.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(openSimulator(sim)) << i;
    ASSERT_TRUE(SendLineAwaitPrompt("254?", 500));
    CloseFtdiDevice();
  }
}
