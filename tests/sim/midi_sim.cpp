/*
 * Runs the simulator with its MIDI side on JACK, reads its stdout line by line and gathers stderr
 * apart. MidiSim's members are built in declaration order, so its JACK server is up before the
 * process starts and is destroyed after it. The MIDI peer and the raw terminal are opened only
 * once both run.
 */
#include "tests/sim/midi_sim.h"

#include "tests/support/sim_process.h"

#include <QDeadlineTimer>
#include <csignal>

namespace zarvox::test {

MidiSimProcess::MidiSimProcess(const Setup& setup) {
  QStringList args{QStringLiteral("--api"), QStringLiteral("jack"), QStringLiteral("--midi"), setup.portName};
  if (setup.serial) {
    linkPath_ = dir_.filePath(QStringLiteral("zarvox-tty"));
    args << QStringLiteral("--serial-link") << linkPath_;
  }
  process_.start(SimProcess::executable(), args + setup.extraArgs);
  if (!process_.waitForStarted(5000)) return;
  // With a serial link, the terminal's line comes first and has to arrive before the port line is
  // looked at.
  if (setup.serial && nextLine().isEmpty()) return;
  // Only an exact "midi: NAME" counts; "midi: off" or a timeout leaves started_ false.
  started_ = nextLine() == QStringLiteral("midi: ") + setup.portName;
}

MidiSimProcess::~MidiSimProcess() { stop(); }

QString MidiSimProcess::nextLine(int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  // One deadline is shared by every wait in the loop. A partial line with no newline stays in
  // pending_ for the next call.
  while (!pending_.contains('\n')) {
    if (process_.state() != QProcess::Running && process_.bytesAvailable() == 0) break;
    if (!process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
    pending_ += process_.readAllStandardOutput();
  }
  const qsizetype end = pending_.indexOf('\n');
  if (end < 0) return {};
  const QString line = QString::fromLocal8Bit(pending_.left(end));
  pending_.remove(0, end + 1);
  return line;
}

QByteArray MidiSimProcess::waitForError(const QByteArray& text, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  // waitForReadyRead watches the current read channel, so stderr is made current here and stdout
  // is restored below for nextLine.
  process_.setReadChannel(QProcess::StandardError);
  for (;;) {
    errors_ += process_.readAllStandardError();
    if (errors_.contains(text) || deadline.hasExpired()) break;
    if (!process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
      errors_ += process_.readAllStandardError();
      break;
    }
  }
  process_.setReadChannel(QProcess::StandardOutput);
  return errors_;
}

void MidiSimProcess::sendSignal(int signal) {
  // The raw kill lets tests send any signal, such as SIGUSR1, and a process that no longer runs is
  // not signalled.
  if (process_.state() == QProcess::Running) ::kill(static_cast<pid_t>(process_.processId()), signal);
}

int MidiSimProcess::waitForExit(int timeoutMs) {
  if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeoutMs)) return -2;
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

int MidiSimProcess::stop() {
  if (process_.state() == QProcess::NotRunning) return waitForExit(0);
  process_.terminate();
  const int code = waitForExit(5000);
  // If it still runs after SIGTERM it is killed, yet the result stays -2, so callers see that it
  // did not stop by itself.
  if (code == -2) {
    process_.kill();
    process_.waitForFinished(2000);
  }
  return code;
}

MidiSimProcess::Setup midiOnly(const QStringList& extraArgs) {
  MidiSimProcess::Setup setup;
  setup.extraArgs = extraArgs;
  return setup;
}

MidiSimProcess::Setup bothLinks(const QStringList& extraArgs) {
  MidiSimProcess::Setup setup = midiOnly(extraArgs);
  setup.serial = true;
  return setup;
}

MidiSim::MidiSim(const MidiSimProcess::Setup& setup) : withSerial(setup.serial), portName(setup.portName), sim(setup) {
  if (!jack.started() || !sim.started()) return;
  // A server busy with clients that come and go refuses one now and then.
  for (int attempt = 0; attempt < 3 && !(peer && peer->connected()); ++attempt) reconnect();
  if (withSerial) {
    term = std::make_unique<RawTerminal>(sim.linkPath());
    if (!term->isOpen()) term.reset();
  }
}

// The old peer is destroyed before the new one opens the same port name, so the two never exist
// together.
void MidiSim::reconnect() {
  peer.reset();
  peer = std::make_unique<MidiPeer>(portName);
}

}  // namespace zarvox::test
