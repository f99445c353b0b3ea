// Tests and demos start and stop the module hundreds of times: every stop on SIGTERM
// or SIGINT must be clean, or a crashed JACK client can stall the server for the next.
#include "tests/sim/midi_sim.h"

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace zarvox::test {
namespace {

TEST(SimMidiRestart, TwoHundredStopsAreAllClean) {
  constexpr int kRounds = 200;
  JackServer jack;
  ASSERT_TRUE(jack.started());
  QTemporaryDir dir;
  const QString statePath = dir.filePath(QStringLiteral("state.bin"));
  const QString clients[] = {"zarvox5-sim-in", "zarvox5-sim-out", "zarvox5-sim-watch"};
  int unclean = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    QFile::remove(statePath);
    MidiSimProcess sim(midiOnly({"--state", statePath}));
    ASSERT_TRUE(sim.started());
    // A knob turn puts an event on its way out while the module stops.
    sim.sendSignal(SIGUSR1);
    sim.sendSignal(round % 2 == 0 ? SIGTERM : SIGINT);
    const int exitCode = sim.waitForExit(10000);
    const QByteArray errors = sim.waitForError(QByteArray(), 0);
    int clientsLeft = 0;
    for (const QString& client : clients) clientsLeft += jack.clientsNamed(client);
    const bool clean = exitCode == 0 && errors.isEmpty() && QFile::exists(statePath) && clientsLeft == 0;
    EXPECT_TRUE(clean) << "exit " << exitCode << ", JACK clients left " << clientsLeft << ", state file "
                       << (QFile::exists(statePath) ? "written" : "missing") << ", stderr: " << errors.toStdString();
    if (!clean) ++unclean;
  }
  EXPECT_EQ(unclean, 0);
}

}  // namespace
}  // namespace zarvox::test
