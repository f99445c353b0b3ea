// zarvox5-cli against the simulator: what a user types and what comes back.
#include "tests/support/cli_runner.h"
#include "tests/support/jack_server.h"
#include "tests/support/sim_process.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace zarvox::test;

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(Cli, NoModuleEndsWithAOneLineReason) {
  const CliRun r = runCli({"--serial", "/nonexistent/tty", "get", "1000"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.trimmed().count('\n'), 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.startsWith("zarvox5-cli: "));
  // diff keeps 1 for "values differ": no module is trouble, 2.
  QTemporaryDir dir;
  QFile values(dir.filePath("values.csv"));
  ASSERT_TRUE(values.open(QIODevice::WriteOnly));
  values.write("1000,A,0\n");
  values.close();
  const CliRun diff = runCli({"--serial", "/nonexistent/tty", "diff", values.fileName()});
  EXPECT_EQ(diff.exitCode, 2);
  EXPECT_EQ(diff.err.trimmed(), "zarvox5-cli: Serial device /nonexistent/tty not found (No such file or directory).");
}

class CliSimTest : public ::testing::Test {
protected:
  void SetUp() override {
    qputenv("ZARVOX_MIDI_API", "jack");
    ASSERT_TRUE(jack.started());
    sim = std::make_unique<SimProcess>(QStringList{"--midi", "--owner", "Cli Test"});
    ASSERT_TRUE(sim->started());
  }
  void TearDown() override {
    sim.reset();
    qunsetenv("ZARVOX_MIDI_API");
  }

  JackServer jack;
  std::unique_ptr<SimProcess> sim;
  QTemporaryDir dir;
};

TEST_F(CliSimTest, PortsMarksTheModulesPorts) {
  const CliRun r = runCli({"ports"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.contains("* 0  zarvox5-sim-out:Zarvox MIDI 1")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("* 0  zarvox5-sim-in:Zarvox MIDI 1")) << r.out.toStdString();
}

TEST_F(CliSimTest, PortNameThatMatchesNothingEndsWithAReason) {
  const CliRun r = runCli({"--midi", "No Such Port", "--log", "get", "1000"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("### ERROR: MIDI port selection invalid!")) << r.err.toStdString();
  EXPECT_TRUE(r.err.trimmed().endsWith("zarvox5-cli: MIDI port selection invalid!")) << r.err.toStdString();
}

class CliLinkTest : public CliSimTest, public ::testing::WithParamInterface<bool> {
protected:
  // Over the serial link by path, or over MIDI by the ports' name.
  CliRun cli(QStringList args) {
    args.prepend(GetParam() ? sim->linkPath() : QStringLiteral("Zarvox MIDI 1"));
    args.prepend(GetParam() ? QStringLiteral("--serial") : QStringLiteral("--midi"));
    return runCli(args);
  }
};

TEST_P(CliLinkTest, GetSetAndValues) {
  CliRun r = cli({"get", "1511"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), "165");

  r = cli({"set", "1003", "6"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(cli({"get", "1003"}).out.trimmed(), "6");

  r = cli({"cmd", "9990?"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.trimmed(), "[OWNER: Cli Test]");

  r = cli({"values", "1000", "128"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 128);
  EXPECT_TRUE(lines.contains("1003=6"));
  EXPECT_TRUE(lines.contains("1127=" + cli({"get", "1127"}).out.trimmed()));
}

TEST_P(CliLinkTest, BlocksAreWrittenToFiles) {
  const QString eeprom = dir.filePath("eeprom.bin");
  CliRun r = cli({"eeprom", "-o", eeprom});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QByteArray image = readFile(eeprom);
  ASSERT_EQ(image.size(), 4096);
  EXPECT_NE(image.count('\0'), 4096);

  const QString block = dir.filePath("block.bin");
  r = cli({"flash-block", "12", "-o", block});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(readFile(block).size(), 512);

  // The other link must read the same bytes from the same module.
  const bool serial = GetParam();
  const QString otherLink = serial ? QStringLiteral("Zarvox MIDI 1") : sim->linkPath();
  const QString otherFile = dir.filePath("other.bin");
  r = runCli({serial ? "--midi" : "--serial", otherLink, "eeprom", "-o", otherFile});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(readFile(otherFile), image);
}

TEST_P(CliLinkTest, GetAllReadsTheWholeTableAndSetGroupSendsAGroup) {
  const QString csvFile = dir.filePath("all.csv");
  CliRun r = cli({"get-all", "-o", csvFile});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = QString::fromUtf8(readFile(csvFile)).split('\n', Qt::SkipEmptyParts);
  ASSERT_GT(lines.size(), 512);
  EXPECT_EQ(lines.first(), "number,name,value");
  std::map<int, QString> table;
  for (const QString& line : lines.mid(1)) table[line.section(',', 0, 0).toInt()] = line.section(',', -1);
  for (int n = 1000; n <= 1511; ++n) EXPECT_TRUE(table.count(n)) << n;
  EXPECT_TRUE(table.count(1512));  // a group beyond the fixed blocks
  EXPECT_EQ(table[1511], "165");
  // Rows whose maximum holds the module's value show it unchanged.
  for (int n : {1000, 1003, 1511}) EXPECT_EQ(table[n], cli({"get", QString::number(n)}).out.trimmed()) << n;

  // The other link reads the same table from the same module.
  const QString otherCsv = dir.filePath("other.csv");
  r = runCli({GetParam() ? "--midi" : "--serial", GetParam() ? QStringLiteral("Zarvox MIDI 1") : sim->linkPath(), "get-all", "-o",
              otherCsv});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(readFile(otherCsv), readFile(csvFile));

  // Send new values for the group that holds #1512 and read them back.
  QFile edit(dir.filePath("group.csv"));
  ASSERT_TRUE(edit.open(QIODevice::WriteOnly));
  edit.write("number,name,value\n1512,\"A\",3\n1513,B,4\n1000,\"other group\",1\n");
  edit.close();
  r = cli({"set-group", "1512", "-i", edit.fileName()});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(cli({"get", "1512"}).out.trimmed(), "3");
  EXPECT_EQ(cli({"get", "1513"}).out.trimmed(), "4");
  EXPECT_EQ(cli({"get", "1000"}).out.trimmed(), table[1000]);  // not in the group: untouched
  r = cli({"get-group", "1513"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.startsWith("1512=3\n1513=4\n")) << r.out.toStdString();
}

TEST_P(CliLinkTest, DiffExitsZeroOneOrTwo) {
  const QString csv = dir.filePath("values.csv");
  ASSERT_EQ(cli({"get-all", "-o", csv}).exitCode, 0);
  CliRun r = cli({"diff", csv});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();

  // Two values change at the module; diff names exactly those.
  QStringList expected;
  for (const char* param : {"1000", "1003"}) {
    const int was = cli({"get", param}).out.trimmed().toInt();
    const int now = was > 0 ? was - 1 : 1;
    ASSERT_EQ(cli({"set", param, QString::number(now)}).exitCode, 0);
    expected << QStringLiteral("#%1: module %2, file %3").arg(param).arg(now).arg(was);
  }
  r = cli({"diff", csv});
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts), expected);

  // Files that cannot be compared: 2, with the reason naming the file and line.
  const QString garbage = dir.filePath("garbage.csv");
  const QString unknown = dir.filePath("unknown.csv");
  QFile g(garbage);
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  g.write(
      QByteArray("\x7F"
                 "ELF\x02\x01\x00\x00",
                 8));
  g.close();
  QFile u(unknown);
  ASSERT_TRUE(u.open(QIODevice::WriteOnly));
  u.write("number,name,value\n1000,A,1\n1999,Nothing,3\n");
  u.close();
  const std::pair<QString, QString> bad[] = {
      {dir.filePath("missing.csv"), dir.filePath("missing.csv") + ": No such file or directory"},
      {garbage, garbage + ": line 1: not text (binary bytes or a broken character)"},
      {unknown, unknown + ": line 3: #1999 is not in the parameter table"},
  };
  for (const auto& [file, reason] : bad) {
    r = cli({"diff", file});
    EXPECT_EQ(r.exitCode, 2) << file.toStdString();
    EXPECT_EQ(r.err.trimmed(), "zarvox5-cli: " + reason);
    EXPECT_TRUE(r.out.isEmpty());
  }
}

TEST_P(CliLinkTest, BoardInfoPrintsTheSummaryAndTheTwoFlags) {
  const CliRun r = cli({"board-info"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts), (QStringList{"Customer Name: Cli Test", "Serial: 12345  FPGA: 15032024",
                                                                "FW: 5.52 Zarvox.5", "ZudiRiza ID: 50.12 [SR4014 Inline/Strip]",
                                                                "DSP Version: 01.12", "Finalized: no", "Shadow flash: yes"}));
}

TEST_P(CliLinkTest, ModuleRefusalsEndWithExitCodeOne) {
  // An unknown command, and a value for a number the module does not have.
  for (const QStringList& args : {QStringList{"cmd", "NOSUCH=1"}, QStringList{"set", "9999", "1"}}) {
    const CliRun r = cli(args);
    EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.err.startsWith("zarvox5-cli: ")) << r.err.toStdString();
  }
}

TEST_P(CliLinkTest, UploadPrintsTheChecksumAndTheBlocksHoldTheFile) {
  QByteArray data(131072, '\0');
  for (int i = 0; i < data.size(); ++i) data[i] = char((i * 131 + i / 4096) & 0xFF);
  const QString path = dir.filePath("firmware.bin");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
  f.close();
  unsigned sum = 0;
  for (char b : data) sum += uint8_t(b);

  CliRun r = cli({"upload", path, "--block", "992"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), QStringLiteral("Checksum: %1").arg(sum & 0xFFFF));
  // A flash read sends the first 512 bytes of a 4096-byte block.
  for (const int block : {992, 993, 1023}) {
    const QString part = dir.filePath("part.bin");
    ASSERT_EQ(cli({"flash-block", QString::number(block), "-o", part}).exitCode, 0);
    EXPECT_EQ(readFile(part), data.mid((block - 992) * 4096, 512)) << block;
  }

  r = cli({"upload", dir.filePath("missing.bin"), "--block", "992", "--verify"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("ERROR: Cannot upload file " + dir.filePath("missing.bin"))) << r.err.toStdString();
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}

TEST_P(CliLinkTest, UploadWithVerifySendsAFlashBlockThatDidNotTakeAgain) {
  sim.reset();
  sim = std::make_unique<SimProcess>(QStringList{"--midi", "--corrupt-stored-block", "11"});
  ASSERT_TRUE(sim->started());
  const QString path = dir.filePath("data.bin");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(3 * 4096, '\x5A'));
  f.close();

  const CliRun r = cli({"--log", "upload", path, "--block", "10", "--verify"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("# WARNING: Block #11 differs from the file, sending it again")) << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), QStringLiteral("Checksum: %1").arg((3 * 4096 * 0x5A) & 0xFFFF));
}

INSTANTIATE_TEST_SUITE_P(BothLinks, CliLinkTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& link) { return link.param ? "Serial" : "Midi"; });

// A module that goes silent halfway through a read: the reads say so and write nothing.
class CliSilentModuleTest : public ::testing::TestWithParam<bool> {};

TEST_P(CliSilentModuleTest, ReadsThatLoseValuesFailAndLeaveTheFileAlone) {
  const bool serial = GetParam();
  qputenv("ZARVOX_MIDI_API", "jack");
  JackServer jack;
  ASSERT_TRUE(jack.started());
  // Enough for the connect and about one block of values on each link.
  SimProcess sim({"--midi", "--silent-after", serial ? "300" : "900"});
  ASSERT_TRUE(sim.started());
  const QStringList link = serial ? QStringList{"--serial", sim.linkPath()} : QStringList{"--midi", "Zarvox MIDI 1"};
  QTemporaryDir dir;
  const QString csv = dir.filePath("values.csv");
  QFile old(csv);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("kept\n");
  old.close();

  CliRun r = runCli(link + QStringList{"get-all", "-o", csv});
  EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
  EXPECT_TRUE(r.err.contains("values did not arrive")) << r.err.toStdString();
  EXPECT_EQ(readFile(csv), "kept\n");

  for (const QStringList& args : {QStringList{"get-group", "1000"}, QStringList{"values", "1000", "128"}}) {
    r = runCli(link + args);
    EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
  }

  qunsetenv("ZARVOX_MIDI_API");
}

// A diff whose read lost values says so and exits 2, never 0 ("no difference").
TEST_P(CliSilentModuleTest, DiffWithALostReadExitsTwo) {
  const bool serial = GetParam();
  qputenv("ZARVOX_MIDI_API", "jack");
  JackServer jack;
  ASSERT_TRUE(jack.started());
  SimProcess sim({"--midi", "--silent-after", serial ? "300" : "900"});
  ASSERT_TRUE(sim.started());
  const QStringList link = serial ? QStringList{"--serial", sim.linkPath()} : QStringList{"--midi", "Zarvox MIDI 1"};
  QTemporaryDir dir;
  QFile values(dir.filePath("diff.csv"));
  ASSERT_TRUE(values.open(QIODevice::WriteOnly));
  values.write("number,name,value\n1000,A,0\n");
  values.close();
  const CliRun r = runCli(link + QStringList{"diff", values.fileName()});
  EXPECT_EQ(r.exitCode, 2) << r.out.toStdString();
  EXPECT_TRUE(r.err.contains("values did not arrive, nothing compared")) << r.err.toStdString();
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  qunsetenv("ZARVOX_MIDI_API");
}

INSTANTIATE_TEST_SUITE_P(BothLinks, CliSilentModuleTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& link) { return link.param ? "Serial" : "Midi"; });

// Over MIDI a dropped reply message is asked for again, so the table is read whole.
TEST(CliLossyMidi, GetAllAsksAgainForDroppedMessages) {
  qputenv("ZARVOX_MIDI_API", "jack");
  JackServer jack;
  ASSERT_TRUE(jack.started());
  // This seed drops value messages, among them a run's repeated request.
  SimProcess sim({"--midi", "--drop-rate", "0.1", "--seed", "16"});
  ASSERT_TRUE(sim.started());
  QTemporaryDir dir;
  const QString lossy = dir.filePath("lossy.csv");
  const QString clean = dir.filePath("clean.csv");
  const CliRun r = runCli({"--midi", "Zarvox MIDI 1", "--log", "get-all", "-o", lossy});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("missing, asking again")) << "no message was dropped; raise the rate";
  // A module without faults, started the same way, holds the same values.
  SimProcess cleanSim;
  ASSERT_TRUE(cleanSim.started());
  ASSERT_EQ(runCli({"--serial", cleanSim.linkPath(), "get-all", "-o", clean}).exitCode, 0);
  EXPECT_EQ(readFile(lossy), readFile(clean));
  qunsetenv("ZARVOX_MIDI_API");
}

// A JACK server that stops (SIGSTOP) before the connect or in the middle of a Get All: the
// command ends within its time-outs (each JACK call's, each read's reply wait) with a message, and once the server goes on the
// next command works against the same server and simulator.
TEST_F(CliSimTest, AStoppedJackServerEndsTheCommandWithAMessage) {
  struct Case {
    const char* name;
    QByteArray stopOnceLogged;  // empty: stopped before the command starts
    const char* message;
  };
  const Case cases[] = {
      {"connect", {}, "### ERROR: the JACK server does not answer (client open)"},
      // Late in the run, so that few reads are left to wait their time-outs out.
      {"get-all", "# Receive 120 values from #1384", "values did not arrive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stopOnceLogged.isEmpty()) jack.pause();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ZARVOX_CLI_PATH),
            {"--midi", "Zarvox MIDI 1", "--log", "get-all", "-o", dir.filePath(QStringLiteral("all.csv"))});
    QByteArray err;
    if (!c.stopOnceLogged.isEmpty()) {
      while (!err.contains(c.stopOnceLogged) && p.waitForReadyRead(10000)) err += p.readAll();
      ASSERT_TRUE(err.contains(c.stopOnceLogged)) << err.toStdString();
      jack.pause();
    }
    // The reads left wait out their time-outs, then the closes theirs; a hung command would
    // run on until resumed.
    const bool ended = p.waitForFinished(40000);
    jack.resume();
    if (!ended) p.waitForFinished();
    err += p.readAll();
    EXPECT_TRUE(ended) << err.toStdString();
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    // jackd itself takes seconds to drop a client whose program ended while it was stopped;
    // this waits for its answer (the simulator's client is still there).
    EXPECT_EQ(jack.clientsNamed(QStringLiteral("zarvox5-sim-in")), 1);
    const CliRun after = runCli({"--midi", "Zarvox MIDI 1", "get", "1000"});
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
  }
}
