// The link's life: reopening, shutdown, the link path, saved state and options.
#include "tests/sim/sim_link.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace zarvox::test {
namespace {

// lstat looks at the path itself rather than where it points, so a symlink left behind pointing at
// a vanished terminal still counts as existing.
bool pathExists(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// A file that cannot be opened reads as empty, the same as a file with no bytes.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lets an answer to the previous user of the port arrive, and drops it.
void settle(RawTerminal& term) {
  // The previous round closed the port with a "254?" answer still on its way, and that answer can
  // land on the new terminal. Waiting and then draining it means the next command's reply starts
  // clean.
  QThread::msleep(50);
  term.readFor(50);
}

// Three rounds each write their round number into 1000 and close the port mid-answer. The final
// read must give 2, the last round's value, so the module kept both its state and its link across
// reopenings.
TEST(SimLifecycle, ReopeningThePortFindsTheModuleStillThere) {
  SimProcess sim;
  ASSERT_TRUE(sim.started());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The module keeps the terminal raw between users, even for one that sets nothing up.
    const int plain = ::open(QFile::encodeName(sim.linkPath()).constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(plain, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(plain, &tio), 0);
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON), 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    ::close(plain);
    RawTerminal term(sim.linkPath());
    ASSERT_TRUE(term.isOpen());
    settle(term);
    // A write is answered with the value it stored. In round 1, for example, the reply is
    // "1\r\n>".
    EXPECT_EQ(term.command("1000=" + QByteArray::number(round)), QByteArray::number(round) + "\r\n>");
    // Closed with an answer still on its way.
    term.write("254?\r");
  }
  RawTerminal term(sim.linkPath());
  settle(term);
  EXPECT_EQ(term.command("1000?"), "2\r\n>");
}

// For each signal, a fresh state file is used. The test checks that the link is a symlink to the
// reported terminal, then ends the module by signal. It expects exit code 0, no error output, no
// link path left and a non-empty state file.
TEST(SimLifecycle, SigtermAndSigintEndCleanlyWriteTheStateAndRemoveTheLink) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    QTemporaryDir dir;
    const QString stateFile = dir.filePath("module.state");
    SimLink link({"--state", stateFile});
    ASSERT_TRUE(link.ready());
    // The link path is a symlink whose target is the terminal path the process reports.
    EXPECT_EQ(link.sim.ttyPath(), QFileInfo(link.sim.linkPath()).symLinkTarget());
    EXPECT_EQ(link.term.command(""), ">");
    link.sim.sendSignal(signal);
    EXPECT_EQ(link.sim.waitForExit(5000), 0);
    EXPECT_EQ(link.sim.errorOutput(), "");
    EXPECT_FALSE(pathExists(link.sim.linkPath()));
    EXPECT_FALSE(fileBytes(stateFile).isEmpty());
  }
}

// A dangling symlink at the link path is replaced by a new link. A regular file at that path makes
// the module refuse to start and leaves the file's bytes untouched.
TEST(SimLifecycle, StaleSymlinkIsReplacedButAFileIsNot) {
  QTemporaryDir dir;
  const QString stale = dir.filePath("stale-tty");
  const QString file = dir.filePath("file-tty");
  // The target does not exist, so the symlink is dangling from the start.
  ASSERT_EQ(::symlink("/nonexistent/tty", QFile::encodeName(stale).constData()), 0);
  {
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("keep me");
  }

  QProcess replacing;
  replacing.start(SimProcess::executable(), {"--serial-link", stale});
  // The first line the process writes to standard output is its terminal path, which the next
  // lines compare with the new symlink's target.
  ASSERT_TRUE(replacing.waitForReadyRead(10000));
  const QString tty = QString::fromLocal8Bit(replacing.readLine()).trimmed();
  EXPECT_EQ(QFileInfo(stale).symLinkTarget(), tty);
  {
    RawTerminal term(stale);
    // Getting an answer through the old path shows the replaced link leads to the running module.
    EXPECT_EQ(term.command("1511?"), "165\r\n>");
  }
  // terminate sends SIGTERM, which the signal test above expects to end with exit code 0.
  replacing.terminate();
  ASSERT_TRUE(replacing.waitForFinished(5000));
  EXPECT_EQ(replacing.exitCode(), 0);

  QProcess refusing;
  refusing.start(SimProcess::executable(), {"--serial-link", file});
  // The refusal must happen before anything is announced on standard output, and without writing
  // to the file.
  ASSERT_TRUE(refusing.waitForFinished(5000));
  EXPECT_NE(refusing.exitCode(), 0);
  EXPECT_TRUE(refusing.readAllStandardOutput().isEmpty());
  QFile plain(file);
  ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
  EXPECT_EQ(plain.readAll(), "keep me");
}

// The first run saves on a normal stop. The second run checks those values, then changes 1001 and
// is killed with SIGKILL. SIGKILL cannot be caught, so 1001 reaches the third run only if it was
// saved while the module ran.
TEST(SimLifecycle, StateFileKeepsChangesAcrossRuns) {
  QTemporaryDir dir;
  const QString stateFile = dir.filePath("module.state");
  {
    SimLink first({"--state", stateFile});
    ASSERT_TRUE(first.ready());
    EXPECT_EQ(first.term.command("1000=3"), "3\r\n>");
    EXPECT_EQ(first.term.command("4095=200"), "200\r\n>");
    EXPECT_EQ(first.sim.stop(), 0);
  }
  {
    // Killed without a chance to save on exit: the change is saved shortly after it happens.
    SimLink second({"--state", stateFile});
    ASSERT_TRUE(second.ready());
    EXPECT_EQ(second.term.command("1000?"), "3\r\n>");
    EXPECT_EQ(second.term.command("4095?"), "200\r\n>");
    const QByteArray before = fileBytes(stateFile);
    EXPECT_EQ(second.term.command("1001=6"), "6\r\n>");
    // Killed once the change is on disk, however long the save takes on this machine.
    QDeadlineTimer deadline(30000);
    while (fileBytes(stateFile) == before && !deadline.hasExpired()) QThread::msleep(20);
    // If the file never changed within the deadline, the kill would prove nothing, so the test
    // stops here.
    ASSERT_NE(fileBytes(stateFile), before);
    second.sim.sendSignal(SIGKILL);
  }
  SimLink third({"--state", stateFile});
  ASSERT_TRUE(third.ready());
  EXPECT_EQ(third.term.command("1000?"), "3\r\n>");
  EXPECT_EQ(third.term.command("1001?"), "6\r\n>");
}

// A good state file is written and then spoilt in five ways. Each spoilt file must be reported on
// standard error, and the module must answer with its default 8 rather than the stored 1.
TEST(SimLifecycle, DamagedStateFileIsReportedAndDefaultsUsed) {
  QTemporaryDir dir;
  const QString good = dir.filePath("good.state");
  {
    SimLink maker({"--state", good});
    ASSERT_TRUE(maker.ready());
    ASSERT_EQ(maker.term.command("1000=1"), "1\r\n>");
    ASSERT_EQ(maker.sim.stop(), 0);
  }
  QFile goodFile(good);
  ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
  const QByteArray valid = goodFile.readAll();
  // More than 4096 bytes guarantees that byte 1000 exists to be flipped.
  ASSERT_GT(valid.size(), 4096);
  QByteArray flipped = valid;
  // XOR with 0x10 changes one bit and keeps the size, so only a check of the content can catch it.
  flipped[1000] = static_cast<char>(flipped[1000] ^ 0x10);

  struct Case {
    const char* name;
    QByteArray contents;
  };
  const Case cases[] = {{"empty", QByteArray()},
                        {"text", "not a state file at all"},
                        {"truncated", valid.left(valid.size() / 2)},
                        {"flipped byte", flipped},
                        {"extra bytes", valid + "xx"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name) + ".state");
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(c.contents);
    damaged.close();
    SimLink link({"--state", path});
    ASSERT_TRUE(link.ready());
    // 8 differs from the 1 stored in the good file, so no part of the damaged file was taken.
    EXPECT_EQ(link.term.command("1000?"), "8\r\n>");
    EXPECT_EQ(link.sim.stop(), 0);
    EXPECT_TRUE(link.sim.errorOutput().contains("state file")) << "no warning";
  }
}

// The help output must name every option in the list. Each bad command line must exit with code 2,
// write a message to standard error and create no link.
TEST(SimLifecycle, HelpNamesEveryOptionAndBadValuesAreRefused) {
  QProcess help;
  help.start(SimProcess::executable(), {"--help"});
  ASSERT_TRUE(help.waitForFinished(5000));
  EXPECT_EQ(help.exitCode(), 0);
  const QByteArray text = help.readAllStandardOutput();
  for (const char* option : {"--serial-link",
                             "--baud",
                             "--state",
                             "--knob-every",
                             "--ack-timeout",
                             "--verbose",
                             "--firmware",
                             "--owner",
                             "--fpga-date",
                             "--serial-number",
                             "--no-shadow",
                             "--scan-type",
                             "--scan-version",
                             "--finalized",
                             "--dsp-version",
                             "--seed",
                             "--drop-rate",
                             "--corrupt-rate",
                             "--nak-rate",
                             "--nak-first",
                             "--corrupt-first-frames",
                             "--silent-after",
                             "--receive-timeout",
                             "--drop-ack-rate",
                             "--corrupt-first-uploads",
                             "--stall-upload-after",
                             "--stall-upload-ms",
                             "--lose-link-after",
                             "--corrupt-stored-block",
                             "--corrupt-stored-times",
                             "--unplug-after",
                             "--reboot-after"})
    EXPECT_TRUE(text.contains(option)) << option;

  QTemporaryDir dir;
  const QString linkPath = dir.filePath("tty");
  // The cases cover unsupported or out-of-range values, text where a number is needed, zero where
  // a positive count is needed, an unknown option, and options given without the option they
  // depend on. 4294967296 is one past the largest 32-bit unsigned value.
  const QStringList bad[] = {{"--baud", "1234"},
                             {"--drop-rate", "1.5"},
                             {"--scan-type", "60"},
                             {"--fpga-date", "32132024"},
                             {"--fpga-date", "xyz"},
                             {"--dsp-version", "10000"},
                             {"--nak-first", "-1"},
                             {"--firmware", ""},
                             {"--no-such-option"},
                             {"--receive-timeout", "0"},
                             {"--drop-ack-rate", "-0.1"},
                             {"--corrupt-first-uploads", "x"},
                             {"--lose-link-after", "0"},
                             {"--stall-upload-ms", "100"},  // without --stall-upload-after
                             {"--stall-upload-after", "10", "--stall-upload-ms", "0"},
                             {"--corrupt-stored-block", "1024"},
                             {"--corrupt-stored-times", "2"},  // without --corrupt-stored-block
                             {"--corrupt-stored-block", "3", "--corrupt-stored-times", "0"},
                             {"--unplug-after", "0"},
                             {"--reboot-after", "x"},
                             {"--knob-every", "0"},
                             {"--serial-number", "4294967296"}};
  for (const QStringList& args : bad) {
    SCOPED_TRACE(args.join(' ').toStdString());
    QProcess sim;
    // Each run gets the same link path, so a link made before the options were rejected would show
    // up in the check below.
    sim.start(SimProcess::executable(), QStringList{"--serial-link", linkPath} + args);
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitCode(), 2);
    EXPECT_FALSE(sim.readAllStandardError().isEmpty());
    // The link path must still be absent, so options are checked before the symlink is made.
    EXPECT_FALSE(pathExists(linkPath));
  }
}

}  // namespace
}  // namespace zarvox::test
