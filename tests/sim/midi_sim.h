#pragma once

#include "tests/sim/midi_peer.h"
#include "tests/sim/raw_terminal.h"
#include "tests/support/jack_server.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace zarvox::test {

// zarvox5-sim with its MIDI side on JACK (and its serial side when asked), whose
// stdout is read line by line: the terminal first, then "midi: NAME" or "midi: off"
// each time the ports come or go.
class MidiSimProcess {
public:
  struct Setup {
    bool serial = false;
    QString portName = QStringLiteral("Zarvox MIDI 1");
    QStringList extraArgs;
  };

  explicit MidiSimProcess(const Setup& setup);
  ~MidiSimProcess();
  MidiSimProcess(const MidiSimProcess&) = delete;
  MidiSimProcess& operator=(const MidiSimProcess&) = delete;

  // True once the ports (and the terminal, when asked) are there.
  bool started() const { return started_; }
  QString linkPath() const { return linkPath_; }
  // The next line of stdout, or empty when none comes in time.
  QString nextLine(int timeoutMs = 10000);
  void sendSignal(int signal);
  // Its exit code once it ends by itself within the time; -1 when it crashed, -2 when it runs on.
  int waitForExit(int timeoutMs);
  // SIGTERM, then the exit code as above.
  int stop();
  // Everything on stderr so far, once it holds `text` or the time is up.
  QByteArray waitForError(const QByteArray& text, int timeoutMs = 10000);

private:
  QTemporaryDir dir_;
  QProcess process_;
  QString linkPath_;
  QByteArray pending_;
  QByteArray errors_;
  bool started_ = false;
};

MidiSimProcess::Setup midiOnly(const QStringList& extraArgs = {});
MidiSimProcess::Setup bothLinks(const QStringList& extraArgs = {});

// One module on the test's own JACK server, and the program's end of its links.
struct MidiSim {
  explicit MidiSim(const MidiSimProcess::Setup& setup = midiOnly());
  bool ready() const { return jack.started() && sim.started() && peer && peer->connected() && (!withSerial || term); }
  // A new peer, as the program reopens the ports by name after a reboot.
  void reconnect();

  const bool withSerial;
  const QString portName;
  JackServer jack;
  MidiSimProcess sim;
  std::unique_ptr<MidiPeer> peer;
  std::unique_ptr<RawTerminal> term;
};

}  // namespace zarvox::test
