// zarvox5-cli's manners: wrong arguments refused before any connect with one line, reasons
// for a failed connect without --log, versions, -q and progress, "-" for files, JSON, and
// values files written by another CSV writer.
#include "tests/support/cli_runner.h"
#include "tests/support/sim_process.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zarvox::test;

namespace {

// Runs the command-line program with the given arguments and standard input, and allows it 60000
// ms to finish before the run counts as failed.
ProgramRun cli(const QStringList& args, const QByteArray& input = {}) {
  return runProgram(QStringLiteral(ZARVOX_CLI_PATH), args, input, 60000);
}

// Gives the whole file, or an empty array when the file cannot be opened, so a missing file
// compares unequal to any non-empty output instead of stopping the test.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the text printed when an expectation fails: the arguments joined by spaces, then what the
// run wrote to stdout and stderr, so a failing row of a case table can be told from the others.
std::string trace(const QStringList& args, const ProgramRun& r) {
  return (args.join(' ') + "\nout: " + QString::fromLocal8Bit(r.out) + "\nerr: " + r.err).toStdString();
}

}  // namespace

// Each is refused before the connect: no module is there, and the message is about the
// arguments, not the link. Two lines: the problem, and where the help is.
TEST(CliManners, WrongArgumentsAreNamedInOneLineWithExitCodeTwo) {
  // One row per refused command line: the arguments, the text of the first line after the
  // "zarvox5-cli: " prefix, and the command that the second line's help pointer names.
  const struct {
    QStringList args;
    QString problem;
    QString help;  // the command whose help the second line points to; empty: the tool's
  } cases[] = {
      {{}, "no command given", ""},
      {{"frobnicate"}, "unknown command \"frobnicate\"", ""},
      {{"--bogus", "get", "1000"}, "Unknown option 'bogus'.", ""},
      {{"get"}, "get takes: N", "get"},
      {{"get", "99999"}, "N must be a number from 0 to 16383, not \"99999\"", "get"},
      {{"get", "0x10"}, "N must be a number from 0 to 16383, not \"0x10\"", "get"},
      {{"set", "1000"}, "set takes: N V", "set"},
      {{"set", "1000", "abc"}, "V must be a number from -8192 to 16383, not \"abc\"", "set"},
      {{"values", "16000", "1000"}, "COUNT must be a number from 1 to 384, not \"1000\"", "values"},
      {{"flash-block", "1024", "-o", "x.bin"}, "N must be a number from 0 to 1023, not \"1024\"", "flash-block"},
      {{"get-group", "4"}, "parameter 4 is not in the table", "get-group"},
      {{"sd-update", "9"}, "LINE must be a number from 1 to 6, not \"9\"", "sd-update"},
      {{"backup-presets", "100", "-o", "p.dat"}, "LAST must be a number from 1 to 99, not \"100\"", "backup-presets"},
      {{"update", "firmware"}, "update takes pairs of KIND FILE", "update"},
      {{"update", "bios", "x.bin"},
       "unknown kind bios: one of firmware eeprom fpga scan wavesets taperings fir presets",
       "update"},
      {{"eeprom"}, "eeprom needs -o FILE", "eeprom"},
      {{"cmd", "254?", "-o", "x.bin"}, "cmd writes no file: -o does not go with it", "cmd"},
      {{"set-group", "1000"}, "set-group needs -i FILE", "set-group"},
      {{"--serial", "/dev/null", "--midi", "Zarvox", "get", "1000"}, "use --serial or --midi, not both", "get"},
      {{"upload", "x.bin"}, "upload needs --block N, N from 0 to 1023", "upload"},
      {{"upload", "x.bin", "--block", "1024"}, "--block takes a number from 0 to 1023, not \"1024\"", "upload"},
      {{"upload", "x.bin", "--block", "1", "--length", "0"}, "--length takes a number from 1 to 4096, not \"0\"", "upload"},
      {{"--serial", "/dev/null", "upload", "x.bin", "--block", "1", "--length", "512"},
       "--length is for uploads over MIDI; the serial link stores whole blocks",
       "upload"},
      {{"get", "1000", "--verify"}, "--verify belongs to update, upload", "get"},
      {{"reinit", "--name", "x"}, "--name belongs to finalize", "reinit"},
      {{"get-all", "--json"}, "--json belongs to board-info", "get-all"},
      {{"-q", "--progress", "reinit"}, "use -q or --progress, not both", "reinit"},
      {{"diff"}, "diff takes: FILE | A B", "diff"},
      {{"diff", "a.csv", "b.csv", "c.csv"}, "diff takes: FILE | A B", "diff"},
      {{"diff", "-", "-"}, "only one of A and B can be standard input", "diff"},
  };
  for (const auto& c : cases) {
    const ProgramRun r = cli(c.args);
    // An empty help names the tool's own help; otherwise the pointer names the command, e.g. the
    // {"get"} row expects "Try 'zarvox5-cli get --help' for more information.".
    const QString pointer = c.help.isEmpty() ? QStringLiteral("Try 'zarvox5-cli --help' for more information.")
                                             : QStringLiteral("Try 'zarvox5-cli %1 --help' for more information.").arg(c.help);
    // Exit code 2 alone marks a refused command line, apart from 1 for a failed connect in the
    // later test.
    EXPECT_EQ(r.exitCode, 2) << trace(c.args, r);
    EXPECT_EQ(r.err, "zarvox5-cli: " + c.problem + "\n" + pointer + "\n") << trace(c.args, r);
    // A refused run prints nothing to stdout, so a script reading that output never gets a partial
    // result.
    EXPECT_TRUE(r.out.isEmpty()) << trace(c.args, r);
  }
}

// Two values files compared without a module (no link option, no JACK, no simulator):
// each parameter whose value differs, in number order, and the exit code of a module diff.
TEST(CliManners, DiffOfTwoFilesNeedsNoModule) {
  QTemporaryDir dir;
  // Writes the bytes under the given name in the temporary folder and returns the full path, which
  // is the path that diff's error messages quote.
  const auto file = [&dir](const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  };
  // a has a header row and lists 1003 first. same holds the same three values with no header, CR
  // LF line ends, another order and a quoted name that contains a comma, so the match goes by
  // number and value only.
  const QString a = file("a.csv", "number,name,value\n1003,D,4\n1000,A,1\n1001,B,2\n");
  const QString same = file("same.csv", "1001,\"B, other name\",2\r\n1000,A,1\r\n1003,D,4\r\n");
  // b differs from a at 1001 (2 against 5) and adds 1002, which a lacks and which the output shows
  // as "-" on a's side.
  const QString b = file("b.csv", "number,name,value\n1000,A,1\n1001,B,5\n1002,C,3\n1003,D,4\n");
  // bad names #1000 twice, which is refused with exit code 2 and both line numbers.
  const QString bad = file("bad.csv", "1000,A,1\n1000,A,2\n");
  struct Case {
    QStringList args;
    QByteArray input;
    int exitCode;
    QByteArray out;
    QString err;
  };
  // Each case gives the arguments after diff, the standard input, and the expected exit code,
  // stdout and stderr. The first argument is A and the second is B, so swapping a and b swaps the
  // columns. "-" reads that side from standard input, and empty input there is refused with exit
  // code 2.
  const Case cases[] = {
      {{a, same}, {}, 0, "", ""},
      {{a, b}, {}, 1, "#1001: A 2, B 5\n#1002: A -, B 3\n", ""},
      {{b, a}, {}, 1, "#1001: A 5, B 2\n#1002: A 3, B -\n", ""},
      {{"-", b}, readFile(a), 1, "#1001: A 2, B 5\n#1002: A -, B 3\n", ""},
      {{a, "-"}, readFile(same), 0, "", ""},
      {{a, bad}, {}, 2, "", "zarvox5-cli: " + bad + ": line 2: #1000 again (first on line 1)\n"},
      {{dir.filePath("missing.csv"), a},
       {},
       2,
       "",
       "zarvox5-cli: " + dir.filePath("missing.csv") + ": No such file or directory\n"},
      {{a, "-"}, "", 2, "", "zarvox5-cli: standard input: the file is empty\n"},
  };
  for (const Case& c : cases) {
    // diff goes before each case's arguments, and no --serial or --midi is added, so these runs
    // must finish without any module.
    const CliRun r = cli(QStringList{"diff"} + c.args, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode) << trace(c.args, r);
    EXPECT_EQ(r.out, c.out) << trace(c.args, r);
    EXPECT_EQ(r.err, c.err) << trace(c.args, r);
  }
}

TEST(CliManners, HelpAndVersionGoToStdoutAndNeedNoModuleNorWindow) {
  const ProgramRun help = cli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Two sample entries of the tool's help are checked, each on a line of its own and indented by
  // two spaces.
  EXPECT_TRUE(help.out.contains("\n  sd-update LINE\n")) << help.out.toStdString();
  EXPECT_TRUE(help.out.contains("\n  -q, --quiet\n")) << help.out.toStdString();
  EXPECT_TRUE(help.err.isEmpty());
  // A command's own help is asked for by putting --help after the command name.
  const ProgramRun one = cli({"values", "--help"});
  EXPECT_EQ(one.exitCode, 0);
  EXPECT_TRUE(one.out.contains("values FIRST COUNT"));

  // The desktop program answers without a display: no platform plugin may be needed.
  QProcess desktop;
  // Both display variables are removed and the xcb platform is forced, so a Qt GUI platform could
  // not connect. Exit code 0 then shows that --version and --help are answered before any window
  // system is needed.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  desktop.setProcessEnvironment(env);
  // The same QProcess is started once for each argument list, and each run must finish before the
  // next start.
  for (const QStringList& args : {QStringList{"--version"}, QStringList{"--help"}}) {
    desktop.start(QStringLiteral(ZARVOX_CONFIGURATOR_PATH), args);
    ASSERT_TRUE(desktop.waitForFinished(30000));
    EXPECT_EQ(desktop.exitCode(), 0) << args.join(' ').toStdString();
    const QByteArray out = desktop.readAllStandardOutput();
    // --help must begin with the usage line, and --version must begin with the program name and a
    // space.
    EXPECT_TRUE(args[0] == "--help" ? out.startsWith("Usage: zarvox5-configurator") : out.startsWith("zarvox5-configurator "))
        << out.toStdString();
  }
  // The command-line tool and the simulator get the same --version check: stdout starts with the
  // executable's file name and a space.
  const QString programs[] = {QStringLiteral(ZARVOX_CLI_PATH), SimProcess::executable()};
  for (const QString& program : programs) {
    const ProgramRun r = runProgram(program, {"--version"});
    EXPECT_EQ(r.exitCode, 0) << program.toStdString();
    EXPECT_TRUE(r.out.startsWith(QFileInfo(program).fileName().toUtf8() + ' ')) << r.out.toStdString();
    // Exactly one newline, so the version is a single line.
    EXPECT_EQ(r.out.count('\n'), 1);
  }
}

// Without --log the reason is the one the program knows; a serial run never speaks of MIDI.
TEST(CliManners, AFailedConnectSaysWhyWithoutTheLog) {
  // Each case gives the arguments, the exit code and the exact stderr of a run without --log.
  const struct {
    QStringList args;
    int exitCode;
    QString err;
  } cases[] = {
      {{"--serial", "/nonexistent/tty", "get", "1000"},
       1,
       "zarvox5-cli: Serial device /nonexistent/tty not found (No such file or directory).\n"},
      {{"--serial", "NOSUCH", "get", "1000"}, 1, "zarvox5-cli: No serial device named NOSUCH is attached.\n"},
      // diff keeps 1 for "values differ": no module is trouble, 2.
      {{"--serial", "/nonexistent/tty", "diff", "-"},
       2,
       "zarvox5-cli: Serial device /nonexistent/tty not found (No such file or directory).\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun r = cli(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << trace(c.args, r);
    EXPECT_EQ(r.err, c.err) << trace(c.args, r);
    // The same run with --log may write more to stderr, but it must still end with the same reason
    // and never mention MIDI, since only the serial link was asked for.
    const ProgramRun logged = cli(QStringList{"--log"} + c.args);
    EXPECT_FALSE(logged.err.contains("MIDI")) << trace(c.args, logged);
    EXPECT_TRUE(logged.err.endsWith(c.err)) << trace(c.args, logged);
  }
  // A terminal that answers nothing: the module is named as the one that is silent.
  QProcess silent;
  const QTemporaryDir dir;
  const QString link = dir.filePath("tty");
  // The Python helper opens a pseudo-terminal pair, links the device name of one end at the
  // temporary path, prints "ready", then keeps both ends open for 60 s. Nothing in the script
  // reads or answers, so the program's requests go unanswered.
  silent.start(QStringLiteral("python3"), {"-c",
                                           "import os, pty, sys, time\n"
                                           "m, s = pty.openpty()\n"
                                           "os.symlink(os.ttyname(s), sys.argv[1])\n"
                                           "print('ready', flush=True)\n"
                                           "time.sleep(60)\n",
                                           link});
  // Waiting for "ready" makes sure the link exists before the program tries to open it. If python3
  // is absent or fails, this assertion stops the test.
  ASSERT_TRUE(silent.waitForReadyRead(10000));
  const ProgramRun r = cli({"--serial", link, "get", "1000"});
  // The helper is killed right after the run so its 60 s sleep does not outlast the test.
  silent.kill();
  silent.waitForFinished();
  // A silent device counts as a failed connect (1), and the message names the module, not the
  // device path.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "zarvox5-cli: No response from Zarvox.5!\n") << r.err.toStdString();
}

// Fixture for tests that need a module: a simulator process started with --reboot-ms 300, reached
// through its serial link path, and a temporary folder for the files the tests write.
class CliMannersSimTest : public ::testing::Test {
protected:
  // If the simulator did not start, each test stops here instead of waiting for commands to time
  // out.
  void SetUp() override { ASSERT_TRUE(sim.started()); }
  // Puts --serial and the simulator's link path before the arguments, so every call in a test
  // talks to the same simulator. A value set by one call is read back by a later call.
  ProgramRun cli(QStringList args, const QByteArray& input = {}) {
    return ::cli(QStringList{"--serial", sim.linkPath()} + args, input);
  }
  SimProcess sim{{"--reboot-ms", "300"}};
  QTemporaryDir dir;
};

TEST_F(CliMannersSimTest, DashIsStandardOutputAndStandardInput) {
  const QString csv = dir.filePath("values.csv");
  // A run that writes a real file gives the reference bytes, and the run with "-" must print
  // exactly those bytes to stdout.
  ASSERT_EQ(cli({"get-all", "-o", csv}).exitCode, 0);
  ProgramRun r = cli({"get-all", "-o", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, readFile(csv));
  // No file named "-" may appear in the working directory, so "-" is never taken as a file name.
  EXPECT_FALSE(QFile::exists("-"));

  const QString eeprom = dir.filePath("eeprom.bin");
  ASSERT_EQ(cli({"eeprom", "-o", eeprom}).exitCode, 0);
  r = cli({"eeprom", "-o", "-"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, readFile(eeprom));

  // A backup's bytes alone on stdout; its information lines move to stderr.
  const QString presets = dir.filePath("presets.dat");
  // A backup also prints information lines. With -o - those lines go to stderr, so stdout carries
  // only the backup's bytes.
  ASSERT_EQ(cli({"backup-presets", "2", "-o", presets}).exitCode, 0);
  r = cli({"backup-presets", "2", "-o", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, readFile(presets));
  EXPECT_TRUE(r.err.contains("Done.")) << r.err.toStdString();

  // diff with a single file compares it with the module's current values. The file just fetched
  // gives no difference and exit code 0.
  r = cli({"diff", "-"}, readFile(csv));
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The duplicate check also holds for standard input, which the message calls "standard input" in
  // place of a path.
  r = cli({"diff", "-"}, "1000,A,1\n1000,A,2\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "zarvox5-cli: standard input: line 2: #1000 again (first on line 1)\n");

  // set-group reads its values from standard input, header row included, and the get that follows
  // must read back 3 for #1512.
  r = cli({"set-group", "1512", "-i", "-"}, "number,name,value\n1512,A,3\n");
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(cli({"get", "1512"}).out.trimmed(), "3");
}

// get-all's file through Python's csv module (its own dialect: CR LF, quotes only where
// needed) and back into diff: no difference; a value changed there is found.
TEST_F(CliMannersSimTest, DiffReadsAFileRewrittenByPythonsCsvModule) {
  // Skipped rather than failed when python3 is not on the PATH.
  if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) GTEST_SKIP() << "python3 is not installed";
  const QString csv = dir.filePath("values.csv");
  ASSERT_EQ(cli({"get-all", "-o", csv}).exitCode, 0);
  const QString rewritten = dir.filePath("python.csv");
  // The script reads get-all's file, adds one modulo 100 to the value of #1003 in the rows after
  // the header, and writes all rows back with Python's default writer. For example, 99 becomes 0.
  const ProgramRun py =
      runProgram(QStringLiteral("python3"), {"-c",
                                             "import csv, sys\n"
                                             "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
                                             "for row in rows[1:]:\n"
                                             "    if row[0] == '1003': row[2] = str((int(row[2]) + 1) % 100)\n"
                                             "csv.writer(open(sys.argv[2], 'w', newline='', encoding='utf-8')).writerows(rows)\n",
                                             csv, rewritten});
  ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
  const QByteArray theirs = readFile(rewritten);
  // Python's writer ends rows with CR LF. Without that, the file would not test a dialect other
  // than get-all's own.
  EXPECT_TRUE(theirs.contains("\r\n")) << "not Python's dialect";
  // The module's value of #1003 before the diff. The expected line shows it as "module" and the
  // changed value as "file", e.g. 42 and 43.
  const int was = cli({"get", "1003"}).out.trimmed().toInt();
  const ProgramRun r = cli({"diff", rewritten});
  // Exit code 1 means the values differ, with #1003 as the only difference.
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("#1003: module %1, file %2\n").arg(was).arg((was + 1) % 100));
}

TEST_F(CliMannersSimTest, QuietLeavesResultsAndProgressNeedsATerminalOrTheOption) {
  // Without -q, reinit prints its message to stdout.
  ProgramRun r = cli({"reinit"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.contains("ReInit Zarvox.5 to Board Defaults...")) << r.out.toStdString();
  // With -q, a command that only reports writes nothing to stdout or stderr.
  r = cli({"-q", "reinit"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

  // Results stay with -q.
  r = cli({"-q", "get", "1511"});
  // -q keeps results: the value 165 of #1511 is still printed.
  EXPECT_EQ(r.out, "165\n");

  QFile presets(dir.filePath("presets.dat"));
  ASSERT_EQ(cli({"backup-presets", "1", "-o", presets.fileName()}).exitCode, 0);
  // restore-presets asks before overwriting; --yes answers for a run without a terminal.
  r = cli({"--yes", "restore-presets", presets.fileName()});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains("progress:")) << r.err.toStdString();
  // --progress turns on progress lines without a terminal, and one of them reads "progress: 100%".
  r = cli({"--yes", "--progress", "restore-presets", presets.fileName()});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("progress: 100%")) << r.err.toStdString();
}

TEST_F(CliMannersSimTest, BoardInfoAsJsonHoldsTheTextsFields) {
  const ProgramRun text = cli({"board-info"});
  ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
  const ProgramRun json = cli({"board-info", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
  QJsonParseError error;
  // A parse failure is reported through error, since object() of an invalid document is empty.
  const QJsonObject board = QJsonDocument::fromJson(json.out, &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
  // The text form is rebuilt from the JSON fields in the order of the text output, with booleans
  // shown as yes or no. It must match the text output exactly, which ties each JSON field to its
  // place in the text.
  const QString expected = QStringLiteral(
                               "Customer Name: %1\nSerial: %2  FPGA: %3\nFW: %4\nZudiRiza ID: %5 [%6]\nDSP Version: %7\n"
                               "Finalized: %8\nShadow flash: %9\n")
                               .arg(board["customerName"].toString(), board["serial"].toString(), board["fpga"].toString(),
                                    board["firmware"].toString(), board["zudirizaId"].toString(), board["scanDriver"].toString(),
                                    board["dspVersion"].toString(), board["finalized"].toBool() ? "yes" : "no",
                                    board["shadowFlash"].toBool() ? "yes" : "no");
  EXPECT_EQ(QString::fromUtf8(text.out), expected);
  // Nine keys match the nine placeholders, so the JSON holds no field that the text lacks.
  EXPECT_EQ(board.size(), 9);
}
