// The command layer's rules and the connect sequence on an in-memory cable.
#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "link/midi_port_management.h"
#include "link/serial/serial_line.h"
#include "tests/link/link_fixture.h"
#include "tests/support/scripted_chooser.h"

using namespace zarvox;
using namespace zarvox::test;

namespace {

// Answers like a module: CR gives the prompt, each command line its scripted reply.
void actAsModule(MemoryChip& chip, std::function<QByteArray(const QByteArray&)> reply) {
  chip.setResponder([reply = std::move(reply), line = QByteArray()](MemoryChip& m, const QByteArray& w) mutable {
    for (char c : w) {
      if (c != '\r') {
        line += c;
        continue;
      }
      const QByteArray r = line.isEmpty() ? QByteArray(">") : reply(line);
      line.clear();
      m.queue(r);
    }
  });
}

}  // namespace

class CommandLayerTest : public MemoryLinkTest {
protected:
  void SetUp() override {
    MemoryLinkTest::SetUp();
    linkState().MidiOpen = false;
  }
};

TEST_F(CommandLayerTest, SendCmdAndSetParamJudgeRepliesByTheirOwnRules) {
  struct Case {
    QByteArray reply;
    bool sendCmd;
    bool setParam;
  };
  const Case cases[] = {
      {"64\r\n>", true, true},
      {"ERR 3\r\n>", false, true},  // SetParam lets a reply that starts with ERR pass
      {"ERR a ERR b\r\n>", false, true},
      {"value ERR\r\n>", false, false},
      {"SD ERR\r\n>", false, true},  // a reply that mentions SD is never an error for SetParam
      {"", true, false},             // silence: SendCmd counts it as success
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.toStdString());
    actAsModule(*chip, [&](const QByteArray&) { return c.reply; });
    log.lines.clear();
    QString reply;
    EXPECT_EQ(SendCmd("1000=5", 100, reply), c.sendCmd);
    EXPECT_EQ(SetParam(1000, 5, 100, reply), c.setParam);
    EXPECT_EQ(log.has("# ERROR on Cmd: 1000=5 -> value ERR"), c.reply.startsWith("value"));
  }
}

TEST_F(CommandLayerTest, CommentLineSendsNothingAndKeepsTheReply) {
  QString reply = "before";
  EXPECT_TRUE(SendCmd("/ note", 100, reply));
  EXPECT_EQ(reply, "before");
  EXPECT_TRUE(chip->written().isEmpty());
}

TEST_F(CommandLayerTest, WithNoLinkNothingIsSent) {
  CloseFtdiDevice();
  QString reply = "kept";
  EXPECT_TRUE(SendCmd("254?", 50, reply));
  EXPECT_EQ(reply, "kept");
  EXPECT_FALSE(QueryParam(1000, 50, reply));
  EXPECT_TRUE(reply.isEmpty());
  EXPECT_FALSE(SetParam(1000, 1, 50, reply));
  EXPECT_FALSE(ReadFlashBlock(0));
  EXPECT_FALSE(ReadEepromImage());
  EXPECT_FALSE(VerifyLink(3));
  EXPECT_TRUE(chip->written().isEmpty());
}

TEST_F(CommandLayerTest, QueryParamSendsTheNumberAndAQuestionMark) {
  actAsModule(*chip, [](const QByteArray& line) { return line == "1511?" ? QByteArray("165\r\n>") : QByteArray("ERR\r\n>"); });
  QString reply;
  EXPECT_TRUE(QueryParam(1511, 100, reply));
  EXPECT_EQ(reply, "165");
}

// The line's replies carry no number: one that comes after its wait ran out must not pass
// for the next line's reply (a busy machine shifted every later value of a backup by one).
TEST_F(CommandLayerTest, AReplyThatComesTooLateIsNotTakenForTheNextOnes) {
  chip->setResponder([line = QByteArray()](MemoryChip& m, const QByteArray& w) mutable {
    for (char c : w) {
      if (c != '\r') {
        line += c;
        continue;
      }
      if (line == "1000?") m.queue("11\r\n>", 150);
      if (line == "1001?") m.queue("22\r\n>");
      if (line == "1002=5") m.queue("5\r\n>");
      line.clear();
    }
  });
  QString reply;
  EXPECT_FALSE(QueryParam(1000, 100, reply));
  EXPECT_TRUE(QueryParam(1001, 100, reply));
  EXPECT_EQ(reply, "22");
  EXPECT_TRUE(SetParam(1002, 5, 100, reply));
  EXPECT_EQ(reply, "5");
  EXPECT_EQ(chip->remaining(), QByteArray());
}

TEST_F(CommandLayerTest, ReadParamBlockRangeChecksItsNumbersBeforeAnythingGoesOut) {
  // Each used to reach the wire: a negative or too large first number, and spans whose end
  // (first + count, count * 25 + 150 for the MIDI time-out) overflowed an int.
  struct Case {
    int first, count;
    QString line;
  };
  const Case cases[] = {
      {-5, 3, "### ERROR: read of 3 values from #-5: parameter numbers are 0..16383, nothing asked"},
      {16384, 1, "### ERROR: read of 1 values from #16384: parameter numbers are 0..16383, nothing asked"},
      {INT32_MAX, INT32_MAX,
       "### ERROR: read of 2147483647 values from #2147483647: parameter numbers are 0..16383, nothing asked"},
      {2147483000, 16384, "### ERROR: read of 16384 values from #2147483000: parameter numbers are 0..16383, nothing asked"},
  };
  for (const bool midi : {false, true}) {
    linkState().MidiOpen = midi;
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.first << " " << c.count << (midi ? " midi" : " serial"));
      log.lines.clear();
      chip->clearWritten();
      EXPECT_EQ(ReadParamBlock(c.first, c.count), 0);
      EXPECT_TRUE(chip->written().isEmpty());
      EXPECT_EQ(log.lines, QStringList{c.line});
    }
  }
  linkState().MidiOpen = false;
}

TEST_F(CommandLayerTest, ReadParamBlockAsksOnlyForNumbersTheModuleHas) {
  struct Case {
    int first, count;
    int asked;  // the frame's count byte
    QString warning;
  };
  const Case cases[] = {
      {16380, 10, 4, "### WARNING: read of 10 values from #16380 reaches past #16383, asking for 4"},
      {16380, INT32_MAX, 4, "### WARNING: read of 2147483647 values from #16380 reaches past #16383, asking for 4"},
      {1000, 16, 16, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " " << c.count);
    log.lines.clear();
    chip->clearWritten();
    ReadParamBlock(c.first, c.count);
    ASSERT_GE(chip->written().size(), 5);
    EXPECT_EQ(uint8_t(chip->written()[4]), c.asked);
    EXPECT_EQ(log.lines.contains(c.warning), !c.warning.isEmpty());
  }
}

TEST_F(CommandLayerTest, ReadParamBlockOverSerialCountsNoValueOfAFrameThatNeverPassedItsSum) {
  // Answers each six-byte read request with ACK and a reply frame whose sum is off by
  // `sumDelta`: a lost byte shifts values to other numbers and only the sum tells.
  const auto answer = [this](int sumDelta) {
    chip->setResponder([sumDelta](MemoryChip& m, const QByteArray& w) {
      if (w.size() != 1 || m.written().size() % 6 != 0) return;
      const QByteArray req = m.written().right(6);
      QByteArray f = QByteArray("\x1b\x02", 2) + req.mid(2, 3) + QByteArray(uint8_t(req[4]), '\x07');
      uint8_t sum = 0;
      for (char c : f) sum = uint8_t(sum + uint8_t(c));
      m.queue(QByteArray("\x06") + f + char(uint8_t(sum + sumDelta)));
    });
  };
  for (const int sumDelta : {1, 0}) {
    SCOPED_TRACE(sumDelta);
    values.values.clear();
    answer(sumDelta);
    EXPECT_EQ(ReadParamBlock(1000, 16), sumDelta == 0 ? 16 : 0);
    // A frame's values are handed on only once its sum matched, so a shifted frame shows nothing.
    EXPECT_EQ(values.values.size(), size_t(sumDelta == 0 ? 16 : 0));
  }
}

TEST_F(CommandLayerTest, VerifyLinkAcceptsAModuleThatOnlyAnswersThePrompt) {
  actAsModule(*chip, [](const QByteArray&) { return QByteArray("who?\r\n>"); });
  EXPECT_TRUE(VerifyLink(3));
  EXPECT_EQ(log.lines, (QStringList{"# Communication verify, retry #1", "# Communication verify, retry #2",
                                    "# Communication verify, retry #3"}));
  EXPECT_EQ(chip->written().count("254?\r"), 4);
}

TEST_F(CommandLayerTest, VerifyLinkStopsAtTheFirstIdentity) {
  actAsModule(*chip, [](const QByteArray&) { return QByteArray("5.52 Zarvox.5\r\n>"); });
  EXPECT_TRUE(VerifyLink(3));
  EXPECT_TRUE(log.lines.isEmpty());
  EXPECT_EQ(chip->written().count("254?\r"), 1);
}

TEST_F(CommandLayerTest, VerifyLinkFailsOnASilentModuleAfterFourAttempts) {
  EXPECT_FALSE(VerifyLink(3));
  EXPECT_EQ(log.lines.size(), 3);
  EXPECT_EQ(chip->written(), QByteArray(4, '\r'));
}

class ConnectDeviceTest : public MemoryLinkTest {
protected:
  ConnectDeviceTest() { openLink = false; }
};

TEST_F(ConnectDeviceTest, SerialCableThatIdentifiesConnects) {
  devices = 2;
  RefreshFtdiDevices();
  ScriptedChooser chooser({true, true, 1});
  // The device object is made anew by the connect; answer on whichever is current.
  linkState().makeFtdiDevice = [this] {
    auto made = std::make_unique<MemoryChip>(2);
    actAsModule(*made, [](const QByteArray&) { return QByteArray("5.52 Zarvox.5\r\n>"); });
    chip = made.get();
    return made;
  };
  EXPECT_TRUE(ConnectDevice(chooser));
  EXPECT_TRUE(linkState().FtdiOpen);
  EXPECT_EQ(linkState().FtdiDeviceIndex, 1);
  EXPECT_EQ(chip->baud(), 57600);
  ASSERT_EQ(chooser.shownRows.size(), 2);
  EXPECT_EQ(chooser.shownRows[1], (QStringList{"Device 1", "MEM1", "Memory cable 1"}));
  EXPECT_EQ(chooser.shownSelection, 0);
}

TEST_F(ConnectDeviceTest, FailuresEndWithTheClosingLines) {
  struct Case {
    const char* name;
    int devices;
    DeviceChoice choice;
    QString firstError;
  };
  const Case cases[] = {
      {"cancel", 1, {false, true, 0}, ""},
      {"cable chosen, none attached", 0, {true, true, -1}, "### ERROR: No FTDI device found!"},
      {"cable chosen, no row selected", 1, {true, true, -1}, ""},
      {"silent cable", 1, {true, true, 0}, "### ERROR: No response from Zarvox.5!"},
      {"MIDI without ports checked", 1, {true, false, -1}, "### ERROR: MIDI port selection invalid!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    devices = c.devices;
    log.lines.clear();
    ScriptedChooser chooser(c.choice);
    EXPECT_FALSE(ConnectDevice(chooser));
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_FALSE(linkState().FtdiOpen);
    EXPECT_FALSE(linkState().MidiOpen);
    ASSERT_GE(log.lines.size(), 2);
    EXPECT_EQ(log.lines.mid(log.lines.size() - 2), (QStringList{"", "# Connection closed due to errors."}));
    if (!c.firstError.isEmpty()) {
      EXPECT_TRUE(log.has(c.firstError));
    }
  }
}
