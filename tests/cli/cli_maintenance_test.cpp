// zarvox5-cli's maintenance commands against the simulator's serial link.
#include "tests/support/sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zarvox::test;

namespace {

struct CliResult {
  int exitCode = -1;
  QString out;
  QString err;
};

// Started without a terminal on stdin: no question may wait for one.
CliResult cli(const QStringList& args) {
  QProcess p;
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(QStringLiteral(ZARVOX_CLI_PATH), args);
  CliResult r;
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

}  // namespace

TEST(CliMaintenance, CommandsAnswerAndFailTruthfully) {
  SimProcess sim({"--verbose"});
  ASSERT_TRUE(sim.started());
  const QStringList serial{"--serial", sim.linkPath()};
  QTemporaryDir dir;
  QFile big(dir.filePath("big.dat"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write(QByteArray(16388, '\0'));
  big.close();

  const struct {
    QStringList args;
    int exitCode;
    const char* inOut;
    const char* inErr;
  } cases[] = {
      {{"finalize", "--name", " Music Shop "}, 0, "Customer Name: Music Shop", "-> No (option)"},
      {{"sd-update", "2"}, 1, "", "-> Cancel (no terminal"},
      {{"--yes", "sd-update", "2"}, 0, "Done.", ""},
      {{"sd-update", "7"}, 2, "", "sd-update takes a line from 1 to 6"},
      {{"send-zudiriza", big.fileName()}, 1, "", "ERROR: File size 16388"},
      {{"reinit"}, 0, "ReInit Zarvox.5 to Board Defaults...", ""},
      {{"activate"}, 1, "Done.", "nothing was pending in this run"},
      {{"reinit", "--name", "x"}, 2, "", "--name belongs to finalize"},
  };
  for (const auto& c : cases) {
    const CliResult r = cli(serial + c.args);
    const std::string trace = c.args.join(' ').toStdString() + "\nout: " + r.out.toStdString() + "\nerr: " + r.err.toStdString();
    EXPECT_EQ(r.exitCode, c.exitCode) << trace;
    EXPECT_TRUE(r.out.contains(c.inOut)) << trace;
    EXPECT_TRUE(r.err.contains(c.inErr)) << trace;
  }
  // The simulator's report reaches us as events run.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  const QString reported = QString::fromLocal8Bit(sim.errorOutput());
  EXPECT_TRUE(reported.contains("'USR=\"Music Shop\"'"));
  EXPECT_EQ(reported.count("'UPD1=1'"), 1);  // only the confirmed one
  EXPECT_FALSE(reported.contains("'RCS="));
}
