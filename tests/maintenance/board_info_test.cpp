// Board information: the reply conversions and the failure path on an in-memory cable.
#include "link/command_layer.h"
#include "link/base/link_state.h"
#include "link/serial/serial_line.h"
#include "maintenance/board_info.h"
#include "maintenance/maintenance.h"
#include "tests/link/link_fixture.h"
#include "tests/link/sim_serial.h"
#include "tests/maintenance/panel_recorder.h"
#include "tests/support/sim_process.h"

#include <map>

using namespace zarvox;
using namespace zarvox::test;

TEST(BoardInfoConversion, FpgaDateCodeIsItsHexDigitsReadAsDecimal) {
  const struct {
    int32_t reply;
    const char* text;
    int32_t version;
  } cases[] = {
      {0x15032024, "15032024", 15032024},
      {0x1503202A, "1503202A", 0},  // a letter among the digits
      {12, "0000000C", 0},
      {0, "00000000", 0},
      {-1, "FFFFFFFF", 0},  // no reply
  };
  for (const auto& c : cases) {
    const FpgaDateCode d = fpgaDateCode(c.reply);
    EXPECT_EQ(d.text, c.text) << c.reply;
    EXPECT_EQ(d.version, c.version) << c.reply;
  }
}

TEST(BoardInfoConversion, DspWordGivesHighByteDotLowSevenBits) {
  const struct {
    int32_t word;
    const char* text;
    double version;
  } cases[] = {
      {0x0112, "01.12", 1.12},
      {0x02F3, "02.73", 2.73},  // the low part keeps 7 bits only
      {0x0A05, "0A.05", -1},    // a hex letter does not read as a number
      {-1, "FFFFFF.7F", -1},    // no reply
  };
  for (const auto& c : cases) {
    const DspVersion d = dspVersion(c.word);
    EXPECT_EQ(d.text, c.text) << c.word;
    EXPECT_DOUBLE_EQ(d.version, c.version) << c.word;
  }
}

TEST(BoardInfoConversion, ScanDriverReadsItsHexDigitsAsDecimalOnes) {
  const struct {
    int32_t type, version;
    const char* text;
    int32_t scanType, scanVersion;
    const char* name;
    const char* file;
  } cases[] = {
      {0x50, 0x12, "50.12", 50, 12, "SR4014 Inline/Strip", "scansr61.dat"},
      {0x51, 0x01, "51.01", 51, 1, "FatarScan2", "scanfatr.dat"},
      {0x52, 0x99, "52.99", 52, 99, "Opto/Hallsensor", "scanopto.dat"},
      {0x53, 0x00, "53.00", 53, 0, "MIDI Input", "scanmidi.dat"},
      {51, 12, "33.0C", -1, 0, "unknown", "scanmidi.dat"},  // "33.0C" is no number
      {51, 0x12, "33.12", 33, 12, "unknown", "scanmidi.dat"},
      {0x50, 12, "50.0C", -1, 0, "unknown", "scanmidi.dat"},
      {-1, -1, "FFFFFFFF.FFFFFFFF", -1, 0, "unknown", "scanmidi.dat"},
  };
  for (const auto& c : cases) {
    const ScanDriver d = scanDriver(c.type, c.version);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.type, c.scanType) << c.text;
    EXPECT_EQ(d.version, c.scanVersion) << c.text;
    EXPECT_EQ(d.name, c.name) << c.text;
    EXPECT_EQ(d.file, c.file) << c.text;
  }
}

TEST(BoardInfoConversion, OwnerNameFollowsTheBracketRule) {
  const struct {
    const char* reply;
    const char* name;
  } cases[] = {
      {"[OWNER: Studio]", "Studio"},
      {"[OWNER: Studio", "Studi"},  // no closing bracket: one character less
      {"[OWNER: ]", ""},
      {"", ""},
      {"Meridane", ""},
      {"x [OWNER: Organ Hall] y", "Organ Hall"},
  };
  for (const auto& c : cases) EXPECT_EQ(ownerName(c.reply), c.name) << c.reply;
}

class BoardInfoFailureTest : public MemoryLinkTest {};

TEST_F(BoardInfoFailureTest, ASilentModuleTakesTheFailurePathAfterFourTries) {
  PanelRecorder out;
  Maintenance m(out);
  m.fields.currentUserName = QStringLiteral("Earlier");
  m.BoardInfo.FPGAserial = 99;

  EXPECT_FALSE(BtnRefreshInfoClick(m));

  EXPECT_EQ(out.messages, (QStringList{"", "ERROR: ReSync failed!", ""}));
  EXPECT_TRUE(log.has("# Communication verify, retry #3"));
  EXPECT_FALSE(out.finalized);
  EXPECT_EQ(m.BoardInfo.FPGAserial, 0);
  EXPECT_EQ(out.newUserName, "Earlier");  // the unchanged current name is copied
  EXPECT_FALSE(m.PanelBusy());
}

TEST_F(BoardInfoFailureTest, AModuleThatNeverNamesItsOwnerFailsAfterFourIdentityTries) {
  int ownerQueries = 0;
  chip->setResponder([&ownerQueries, line = QByteArray()](MemoryChip& c, const QByteArray& w) mutable {
    for (char ch : w) {
      if (ch != '\r') {
        line += ch;
        continue;
      }
      if (line == "9990?") ++ownerQueries;
      c.queue(line.isEmpty() ? QByteArray(">") : line == "254?" ? QByteArray("5.52 Zarvox.5\r\n>") : QByteArray("nobody\r\n>"));
      line.clear();
    }
  });
  PanelRecorder out;
  Maintenance m(out);

  EXPECT_FALSE(ReadBoardInfo(m));

  EXPECT_EQ(ownerQueries, 4);
  EXPECT_TRUE(out.messages.contains("ERROR: ReSync failed!"));
  EXPECT_EQ(m.BoardInfo.UserName, "nobody");  // the last raw reply stays
}

TEST_F(BoardInfoFailureTest, AQueryWithoutAnswerAfterTheIdentityShowsMinusOneAndANamedWarning) {
  // A good board's replies; each case spoils the one to a single query after the identity
  // check, as a line losing or flipping bytes does. The identity check alone decides
  // whether the module is there; the rest shows what came.
  const std::map<QByteArray, QByteArray> good = {{"254?", "5.52 Zarvox.5"},
                                                 {"9990?", "[OWNER: Studio]"},
                                                 {"3?", "352329764"},
                                                 {"242?", "12345"},
                                                 {"8529?", "1"},
                                                 {"8500?", "80"},
                                                 {"8501?", "18"},
                                                 {"9940?", "0"},
                                                 {"8204?", "274"}};
  struct Case {
    const char* query;
    QByteArray reply;  // empty: no reply at all, the prompt never comes
    QStringList missing;
    QString serial, fpga, firmware, dsp, owner;
  };
  const Case cases[] = {
      {"242?", "", {"242?"}, "-1", "15002024", "5.52 Zarvox.5", "01.12", "Studio"},
      {"242?", "1x345", {"242?"}, "-1", "15002024", "5.52 Zarvox.5", "01.12", "Studio"},
      {"3?", "", {"3?"}, "12345", "FFFFFFFF", "5.52 Zarvox.5", "01.12", "Studio"},
      {"8204?", "", {"8204?"}, "12345", "15002024", "5.52 Zarvox.5", "FFFFFF.7F", "Studio"},
      // The identity's repeats keep the identity check's answer.
      {"254?", "552 Zarvox.5", {}, "12345", "15002024", "5.52 Zarvox.5", "01.12", "Studio"},
      {"254?", "", {}, "12345", "15002024", "5.52 Zarvox.5", "01.12", "Studio"},
      {"9990?", "[OWNER: tudio]", {}, "12345", "15002024", "5.52 Zarvox.5", "01.12", "Studio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.query << " -> \"" << c.reply.toStdString() << '"');
    std::map<QByteArray, int> asked;
    chip->setResponder([&, line = QByteArray()](MemoryChip& m, const QByteArray& w) mutable {
      for (char ch : w) {
        if (ch != '\r') {
          line += ch;
          continue;
        }
        // The link check asks 254? and the identity check 254? and 9990? first; the spoilt
        // answer is the one after those.
        const bool spoil = line == c.query && ++asked[line] == (line == "254?" ? 3 : line == "9990?" ? 2 : 1);
        if (line.isEmpty())
          m.queue(">");
        else if (!spoil)
          m.queue(good.count(line) ? good.at(line) + "\r\n>" : QByteArray("ERR\r\n>"));
        else if (!c.reply.isEmpty())
          m.queue(c.reply + "\r\n>");
        line.clear();
      }
    });
    PanelRecorder out;
    Maintenance m(out);
    log.lines.clear();
    EXPECT_TRUE(ReadBoardInfo(m));
    EXPECT_EQ(m.missingBoardValues, c.missing);
    EXPECT_EQ(out.fields.serialNumber, c.serial);
    EXPECT_EQ(out.fields.fpgaVersion, c.fpga);
    EXPECT_EQ(out.fields.firmwareVersion, c.firmware);
    EXPECT_EQ(out.fields.dspVersion, c.dsp);
    EXPECT_EQ(out.fields.currentUserName, c.owner);
    EXPECT_DOUBLE_EQ(m.BoardInfo.FirmwareVersion, 5.52);
    // One warning names the query, in the log and in the panel when a value is missing.
    const QStringList warnings = log.lines.filter("### WARNING: Board info: ");
    EXPECT_EQ(warnings.size(), 1) << log.lines.join('|').toStdString();
    EXPECT_TRUE(warnings.value(0).contains('"' + QString(c.query) + '"')) << log.lines.join('|').toStdString();
    EXPECT_EQ(out.messages.filter("WARNING").size(), c.missing.size());
    for (const QString& q : c.missing)
      EXPECT_TRUE(out.messages.contains("WARNING: No answer to \"" + q + "\"; its field shows -1."));
    EXPECT_FALSE(out.messages.contains("ERROR: ReSync failed!"));
    EXPECT_FALSE(m.PanelBusy());
  }
  // The same board with nothing spoilt reads whole.
  chip->setResponder([&, line = QByteArray()](MemoryChip& m, const QByteArray& w) mutable {
    for (char ch : w) {
      if (ch != '\r') {
        line += ch;
        continue;
      }
      m.queue(line.isEmpty() ? QByteArray(">") : good.count(line) ? good.at(line) + "\r\n>" : QByteArray("ERR\r\n>"));
      line.clear();
    }
  });
  PanelRecorder out;
  Maintenance m(out);
  EXPECT_TRUE(ReadBoardInfo(m));
  EXPECT_EQ(m.BoardInfo.FPGAserial, 12345);
  EXPECT_TRUE(m.missingBoardValues.isEmpty());
}
