// Configuration scripts against the simulator: the line rules, conditions, update words,
// activation, buttons by caption and the failure tail.
#include "shell/named_actions.h"
#include "maintenance/script_runner.h"
#include "maintenance/script_text.h"
#include "tests/maintenance/maintenance_sim.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <map>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// True when `expected` appears in `lines` in this order (other lines may come between).
::testing::AssertionResult inOrder(const QStringList& lines, const QStringList& expected) {
  // Each expected line is searched from just after the previous match, so a line expected twice
  // must appear twice. In {"a","b","a"}, the pair {"a","a"} is found at 0 and then at 2, while
  // {"b","b"} fails. An empty `expected` always succeeds.
  qsizetype at = 0;
  for (const QString& e : expected) {
    at = lines.indexOf(e, at);
    if (at < 0)
      return ::testing::AssertionFailure() << "missing \"" << e.toStdString() << "\" in order; got:\n"
                                           << lines.join(u'\n').toStdString();
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// ASSERT_TRUE needs a function returning void. A failed open ends this helper and marks the test
// failed, but the calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class ScriptRunnerTest : public SerialMaintenanceTest {
protected:
  // Only the updates folder is checked here; each test calls start() itself with its own simulator
  // arguments.
  void SetUp() override { ASSERT_TRUE(updates.isValid()); }
  // Writes the text as Latin-1 under `name` in the updates folder. It then runs the file with a
  // fresh runner whose updates folder ends in '/', so files named by the script are looked up in
  // that same folder.
  ScriptRunResult run(const QString& text, const QString& name = QStringLiteral("config_test.ini")) {
    const QString path = updates.filePath(name);
    writeFile(path, text.toLatin1());
    ScriptRunner runner(m, actions);
    runner.setUpdatesFolder(updates.path() + u'/');
    return runner.RunScriptFile(path);
  }
  QTemporaryDir updates;
  NamedActions actions;
  QStringList pressed;
};

}  // namespace

// The script table: one row per edge case, each against a fresh simulator.
TEST_F(ScriptRunnerTest, TheScriptTable) {
  struct Row {
    const char* line;
    QStringList simArgs;
    std::function<void(t_BoardInfo&)> board;
    std::map<QString, int> files;  // name -> size in the updates folder
    QStringList expected;          // in this order among the panel's lines
    QStringList absent;
    bool ok;
    QString failedAt;
    QList<Answer> answers = {};  // to the questions the run asks
  };
  // Returns a setter for the firmware version. The loop applies it after ReadBoardInfo, so the
  // row's value replaces what the simulator reported.
  const auto fw = [](double v) { return [v](t_BoardInfo& b) { b.FirmwareVersion = v; }; };
  // Each row is one script: `expected` must appear in that order, and `absent` must not appear at
  // all. The row ".UPDATE FIRMW" then "1000=64" has no firmware.bin, so it fails and names "UPDATE
  // FIRMW" as failedCommand, and its 1000=64 is not read back. The last row counts as 6 lines in
  // the run's first message, and its 1000=64 must read back as 64.
  const QList<Row> rows = {
      {".update firmw if < 5.52",
       {},
       fw(5.52),
       {},
       {"Firmware was up to date."},
       {"Please wait, this will take about 2 minutes"},
       true,
       {}},
      {".update firmw if < 5.52",
       {},
       fw(5.51),
       {{"firmware.bin", 131072}},
       {"Please wait, this will take about 2 minutes", "Firmware upload OK.", "Done."},
       {},
       true,
       {}},
      {".UPDATE FIRMW IF = 5.60",
       {},
       fw(1.0),
       {{"firmware.bin", 131072}},
       {"Firmware was up to date."},
       {"Firmware upload OK."},
       true,
       {}},
      {".UPDATE EEPR IF > 5.524", {}, fw(5.52), {}, {"EEPROM was up to date."}, {}, true, {}},
      {".UPDATE EEPR IF > 5.53", {}, fw(5.52), {{"eeprom.bin", 4096}}, {"EEPROM upload OK."}, {}, true, {}},
      {".UPDATE DSP IF < 2.05", {}, [](t_BoardInfo& b) { b.DSPversion = 1.10; }, {}, {"DSP was up to date."}, {}, true, {}},
      {".UPDATE SCAN IF < 50.14",
       {},
       [](t_BoardInfo& b) {
         b.ScanVersion = 12;
         b.ScanFile = "scansr61.dat";
       },
       {{"scansr61.dat", 8192}},
       {"Scan driver \"scansr61.dat\" upload OK."},
       {},
       true,
       {}},
      {".UPDATE SCAN IF < 50.14",
       {},
       [](t_BoardInfo& b) {
         b.ScanVersion = 14;
         b.ScanFile = "scansr61.dat";
       },
       {{"scansr61.dat", 8192}},
       {"Scan driver was up to date."},
       {},
       true,
       {}},
      {".UPDATE WAVE\r\nWEN=1",
       {},
       {},
       {},
       {"Please wait, this will take about 3 minutes", "WARNING: Waveset file(s) not found or I/O error.", "Done."},
       {"ERROR: Failed at command UPDATE WAVE"},
       false,
       {}},
      {".UPDATE FIRMW\r\n1000=64",
       {},
       {},
       {},
       {"INI Script Cmd: UPDATE FIRMW", "WARNING: Firmware file not found or I/O error.", "Done.", "",
        "ERROR: Failed at command UPDATE FIRMW", "FPGA/Firmware not activated."},
       {"Try closing MIDI and reconnect."},
       false,
       "UPDATE FIRMW"},
      {".UPDATE PRESET", {}, {}, {}, {"Preset upload skipped."}, {}, true, {}},
      {".UPDATE PRESET",
       {},
       {},
       {{"preset.dat", 8192}},
       {"Please wait, this will take about 5 minutes", "File contains 1 presets", "Preset file upload OK."},
       {},
       true,
       {},
       {Answer::Yes}},
      {".UPDATE PRESET",
       {},
       {},
       {{"preset.dat", 8192}},
       {"Done."},
       {"Please wait, this will take about 5 minutes", "Preset file upload OK."},
       true,
       {},
       {Answer::No}},
      {".UPDATE FPGA IF < 12",
       {},
       [](t_BoardInfo& b) { b.FPGAversion = 12; },
       {},
       {"FPGA was up to date."},
       {"Please wait, this will take about 12 minutes"},
       true,
       {}},
      {".UPDATE FPGA IF > 13\r\n1000=64",
       {},
       [](t_BoardInfo& b) { b.FPGAversion = 12; },
       {},
       {"Please wait, this will take about 12 minutes", "WARNING: FPGA file not found or I/O error.", "Done.",
        "ERROR: Failed at command UPDATE FPGA IF > 13"},
       {"FPGA was up to date."},
       false,
       "UPDATE FPGA IF > 13"},
      {".UPDATE COE",
       {},
       {},
       {{"fir_coe.dat", 2048}},
       {"Sending FIR COE file \"fir_coe.dat\"...", "FIR coefficients upload done."},
       {"Please wait, this will take about 0 minutes"},
       true,
       {}},
      {".UPDATE TAPER\r\nWEN=1",
       {},
       {},
       {},
       {"Please wait, this will take about 2 minutes", "WARNING: Tapering file(s) not found or I/O error.", "Done."},
       {"ERROR: Failed at command UPDATE TAPER"},
       false,
       {}},
      {".UPDATE FLASHY", {}, {}, {}, {"WARNING: Unknown update word in UPDATEFLASHY", "Done."}, {}, false, {}},
      {".Backup Presets", {}, {}, {}, {"WARNING: Button BACKUPPRESETS not found."}, {}, false, {}},
      {".ACTIVATE", {}, {}, {}, {"Activate skipped, firmware/EEPROM not updated."}, {}, true, {}},
      {".UPDATE FIRMW\r\n.ACTIVATE",
       {"--firmware", "5.40", "--activated-firmware", "5.52"},
       fw(5.40),
       {{"firmware.bin", 131072}},
       {"Firmware upload OK.", "INI Script Cmd: ACTIVATE", "Preset structure has changed, presets are initialized.", "Done."},
       {},
       true,
       {}},
      {".UPDATE FIRMW\r\n.ACTIVATE",
       {"--firmware", "5.50", "--activated-firmware", "5.52"},
       fw(5.50),
       {{"firmware.bin", 131072}},
       {"Firmware upload OK.", "INI Script Cmd: ACTIVATE", "Done."},
       {"Preset structure has changed, presets are initialized."},
       true,
       {}},
      {"x\r\n/\r\n/ a comment\r\n\r\nWEN=1\r\n1000=64",
       {},
       {},
       {},
       {"Running script \"config_test.ini\" (6 lines)", "Done."},
       {},
       true,
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // Every row gets a fresh simulator and board read, so the version a row sets never carries
    // over to the next row.
    start(row.simArgs);
    ASSERT_TRUE(ReadBoardInfo(m));
    if (row.board) row.board(m.BoardInfo);
    // Each listed file is written with the given size, every byte 0x5A.
    for (const auto& [name, size] : row.files) writeFile(updates.filePath(name), QByteArray(size, char(0x5A)));
    out.messages.clear();
    log.lines.clear();
    questions.answers = row.answers;

    const ScriptRunResult result = run(QString::fromLatin1(row.line));

    EXPECT_TRUE(inOrder(out.messages, row.expected));
    for (const QString& a : row.absent) EXPECT_FALSE(out.messages.contains(a)) << a.toStdString();
    EXPECT_EQ(result.ok(), row.ok) << result.problems.join(u';').toStdString();
    EXPECT_EQ(result.failedCommand, row.failedAt);
    EXPECT_FALSE(m.PanelBusy());
    // A run that stops at a command must leave nothing pending.
    if (!row.failedAt.isEmpty()) EXPECT_FALSE(m.anyPending());
    const QString simText = simLog();
    // The panel's preset line must be matched by the simulator's own report that it initialised
    // the presets.
    if (out.messages.contains("Preset structure has changed, presets are initialized."))
      EXPECT_TRUE(simText.contains("presets initialised")) << simText.toStdString();
    // Comments and one-character lines never reach the module; the other lines do.
    if (QString::fromLatin1(row.line).contains("1000=64") && row.failedAt.isEmpty()) EXPECT_EQ(command("1000?"), "64");
    EXPECT_FALSE(simText.contains("'x'"));
    EXPECT_FALSE(simText.contains("a comment"));
    // Files are removed so the next row sees only its own. Otherwise a firmware.bin left by one
    // row would let a later ".UPDATE FIRMW" row find a file.
    for (const QString& name : QDir(updates.path()).entryList(QDir::Files)) QFile::remove(updates.filePath(name));
    // Called by hand to reset the link before the next start(); gtest calls TearDown once more
    // after the test. `m` is the same object for every row, so its pending flags are cleared as
    // well.
    TearDown();
    m.clearPending();
  }
}

TEST_F(ScriptRunnerTest, ButtonsArePressedByCaptionInTheirGroupOrder) {
  start({});
  // Captions are registered in three groups, and "Help" exists in two of them. The script's "HELP"
  // presses the one in MainBitmapButtons (group 1), and "board info" reaches "Board Info" in group
  // 3 although it is written in lower case.
  for (auto [group, caption] :
       {std::pair{NamedActions::MainBitmapButtons, "Get All Values"}, std::pair{NamedActions::MainBitmapButtons, "Help"},
        std::pair{NamedActions::MainPlainButtons, "Close"}, std::pair{NamedActions::PanelBitmapButtons, "Board Info"},
        std::pair{NamedActions::PanelBitmapButtons, "Help"}})
    actions.add(group, QString::fromLatin1(caption),
                [this, group, caption] { return pressed << QStringLiteral("%1:%2").arg(int(group)).arg(caption), true; });
  // An action that is known but unavailable gives a warning with its reason. The run then counts
  // as not ok but has no failed command.
  actions.addUnavailable(NamedActions::PanelBitmapButtons, QStringLiteral("Backup Voices"), QStringLiteral("it needs a window."));
  m.BoardInfo.FirmwareVersion = 5.52;

  // With firmware 5.52, only one of the two conditional Close lines presses the button.
  const ScriptRunResult result = run(
      QStringLiteral(".Get All Values\r\n.board info\r\n.HELP\r\n.Close IF > 5.60\r\n.Close IF > 5.52\r\n.Backup Voices\r\n"));

  EXPECT_EQ(pressed, (QStringList{"1:Get All Values", "3:Board Info", "1:Help", "2:Close"}));
  EXPECT_TRUE(out.messages.contains("WARNING: Button BACKUPVOICES not available: it needs a window."));
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(result.failedCommand.isEmpty());
}

TEST_F(ScriptRunnerTest, NoLinkOrNoFileEndsBeforeTheFirstLine) {
  start({});
  // A missing file is reported by name and the run is not ok. After TearDown the link is reset, so
  // the next run fails its resync and writes nothing else, not even the file's first line.
  const ScriptRunResult missing = [&] {
    ScriptRunner runner(m, actions);
    return runner.RunScriptFile(updates.filePath("none.ini"));
  }();
  EXPECT_FALSE(missing.ok());
  EXPECT_TRUE(out.messages.contains("ERROR: Script \"none.ini\" not found."));
  TearDown();
  out.messages.clear();
  const ScriptRunResult noLink = run(QStringLiteral("WEN=1\r\n"));
  EXPECT_FALSE(noLink.started);
  EXPECT_EQ(out.messages, (QStringList{"ERROR: ReSync failed!"}));
}

TEST_F(ScriptRunnerTest, BinaryGarbageAndLongLinesNeverReachTheModuleAsSeveralCommands) {
  start({});
  // A lone CR is text, but would cut the line into two commands on the way.
  QByteArray text("1000=11\r2000=1\r\n");
  text += QByteArray(5000, 'A') + "\r\n";
  writeFile(updates.filePath("text.ini"), text);
  ScriptRunner runner(m, actions);
  ScriptRunResult result = runner.RunScriptFile(updates.filePath("text.ini"));
  // The refused lines make the run not ok, yet it goes on to "Done."
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(out.messages.contains("WARNING: Line 1 not sent: it holds a control character."));
  // Parameter 1000 was not set to 11, so the first line was held back whole rather than sent up to
  // the CR.
  EXPECT_NE(command("1000?"), "11");
  EXPECT_TRUE(out.messages.contains("Done."));

  // Bytes that are no text make the whole file no script: nothing of it is sent.
  out.messages.clear();
  const QString binary = updates.filePath("binary.ini");
  // "1000=12\r\n" takes offsets 0 to 8, so the first bad byte 0x01 is at offset 9, as the expected
  // message says. The valid line before it is not sent either, as the read-back of 1000 shows.
  writeFile(binary, QByteArray("1000=12\r\n") + QByteArray("\x01\x02\xFF\xFE", 4) + "\r\n");
  result = runner.RunScriptFile(binary);
  EXPECT_FALSE(result.started);
  EXPECT_EQ(out.messages, QStringList{"ERROR: \"" + QDir::toNativeSeparators(binary) +
                                      "\" is not a script: it holds the control character 0x01 at offset 9. Nothing sent."});
  EXPECT_NE(command("1000?"), "12");
}
