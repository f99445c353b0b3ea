// The MIDI side's life: reboots, shutdown, a JACK server that goes away, no service
// at all, knob news, and the options that set it up.
#include "tests/sim/midi_sim.h"
#include "tests/sim/sysex_bytes.h"
#include "tests/support/sim_process.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>

namespace zarvox::test {
namespace {

using Clock = std::chrono::steady_clock;

// These are the full JACK port names of the module's input and output clients, which portExists
// looks up exactly.
const QString kModuleIn = QStringLiteral("zarvox5-sim-in:Zarvox MIDI 1");
const QString kModuleOut = QStringLiteral("zarvox5-sim-out:Zarvox MIDI 1");

TEST(SimMidiLifecycle, RebootOverEitherLinkTakesThePortsAwayForAWhile) {
  // Long enough that a loaded machine still looks at the silent serial side in time.
  MidiSim sim(bothLinks({"--reboot-ms", "1500"}));
  ASSERT_TRUE(sim.ready());
  // Both rounds use the same module, so the second reboot also shows that recovery from the first
  // was complete.
  for (const bool viaMidi : {true, false}) {
    SCOPED_TRACE(viaMidi ? "RST=1 over MIDI" : "RST=1 over the serial link");
    if (viaMidi)
      EXPECT_EQ(sim.peer->exchange(commandText("RST=1"), 1, 0), QList<QByteArray>{statusReply(0)});
    else
      EXPECT_EQ(sim.term->command("RST=1"), "1\r\n>");

    // The process reports its MIDI side on its own output lines, read one at a time by nextLine.
    // The reboot timing starts once the "off" line is read.
    ASSERT_EQ(sim.sim.nextLine(), "midi: off");
    const auto off = Clock::now();
    EXPECT_FALSE(MidiPeer::portExists(kModuleIn));
    EXPECT_FALSE(MidiPeer::portExists(kModuleOut));
    // A count of 0 means both JACK clients were closed, not just their ports.
    EXPECT_EQ(sim.jack.clientsNamed("zarvox5-sim-in"), 0);
    EXPECT_EQ(sim.jack.clientsNamed("zarvox5-sim-out"), 0);
    // The serial side neither hears nor answers meanwhile.
    sim.term->write("254?\r");
    EXPECT_EQ(sim.term->readFor(200), "");

    ASSERT_EQ(sim.sim.nextLine(), "midi: Zarvox MIDI 1");
    // At least 1000 of the 1500 ms must pass between the two lines. The margin allows for the
    // "off" line being read after the ports actually closed.
    EXPECT_GE(Clock::now() - off, std::chrono::milliseconds(1000));
    EXPECT_EQ(sim.term->readUntil(">"), "Zarvox.5 ready\r\n>");
    // Back under the same names, as the program reopens them by name.
    EXPECT_TRUE(MidiPeer::portExists(kModuleIn));
    EXPECT_TRUE(MidiPeer::portExists(kModuleOut));
    // The peer's connections ended when the ports went away, so it has to connect again before
    // exchanging.
    sim.reconnect();
    ASSERT_TRUE(sim.peer->connected());
    EXPECT_EQ(sim.peer->exchange(sysEx(0x01)), QList<QByteArray>{statusReply(0)});
    EXPECT_EQ(sim.term->command("254?"), "5.52 Zarvox.5\r\n>");
  }
  // After both rounds, RST=0 is answered with status 1, as other rejected commands are in the
  // request tests.
  EXPECT_EQ(sim.peer->exchange(commandText("RST=0")), QList<QByteArray>{statusReply(1)});
}

TEST(SimMidiLifecycle, OneModuleServesBothLinks) {
  MidiSim sim(bothLinks());
  ASSERT_TRUE(sim.ready());
  // A value set over MIDI reads back over the serial link, a value set over serial reads back in
  // the group read, and the 0A reply carries the start parameter 1003 followed by 99 and 42.
  EXPECT_EQ(sim.peer->exchange(sysEx(0x07, num14(1003) + num14(99))), QList<QByteArray>{statusReply(0)});
  EXPECT_EQ(sim.term->command("1003?"), "99\r\n>");
  EXPECT_EQ(sim.term->command("1004=42"), "42\r\n>");
  EXPECT_EQ(sim.peer->exchange(sysEx(0x09, num14(1003) + num14(2))),
            QList<QByteArray>{sysEx(0x0A, num14(1003) + num14(99) + num14(42))});
}

TEST(SimMidiLifecycle, SigtermClosesTheJackClients) {
  MidiSim sim;
  ASSERT_TRUE(sim.ready());
  // While the process runs, each of these three JACK clients exists exactly once.
  const QString clients[] = {"zarvox5-sim-in", "zarvox5-sim-out", "zarvox5-sim-watch"};
  for (const QString& client : clients) EXPECT_EQ(sim.jack.clientsNamed(client), 1) << client.toStdString();
  // stop() ends the process with code 0, after which no client of any of the three names remains.
  EXPECT_EQ(sim.sim.stop(), 0);
  for (const QString& client : clients) EXPECT_EQ(sim.jack.clientsNamed(client), 0) << client.toStdString();
}

TEST(SimMidiLifecycle, JackServerGoingAwayEndsOnlyAModuleWithoutCable) {
  {
    MidiSim midiOnly;
    ASSERT_TRUE(midiOnly.ready());
    // The peer is reset first so that the test's own JACK clients close while the server still
    // runs.
    midiOnly.peer.reset();
    midiOnly.jack.stop();
    // With no serial link the process ends with code 1 once the server is gone, and it gives the
    // reason on stderr.
    EXPECT_EQ(midiOnly.sim.waitForExit(10000), 1);
    EXPECT_TRUE(midiOnly.sim.waitForError("JACK server went away").contains("JACK server went away"));
  }
  MidiSim both(bothLinks({"--reboot-ms", "200"}));
  ASSERT_TRUE(both.ready());
  both.peer.reset();
  both.jack.stop();
  // The contains check fails if the message never came. The serial link then still answers.
  EXPECT_TRUE(both.sim.waitForError("serial side goes on").contains("serial side goes on"));
  EXPECT_EQ(both.term->command("254?"), "5.52 Zarvox.5\r\n>");
  // A reboot now brings back the serial side alone.
  EXPECT_EQ(both.term->command("RST=1"), "1\r\n>");
  // The serial side comes back ready, but no "midi:" line follows within 300 ms, so MIDI is not
  // reopened without a server.
  EXPECT_EQ(both.term->readUntil(">"), "Zarvox.5 ready\r\n>");
  EXPECT_EQ(both.sim.nextLine(300), "");
  EXPECT_EQ(both.sim.stop(), 0);
}

TEST(SimMidiLifecycle, NoMidiServiceIsAnErrorExit) {
  // The ALSA cases only mean something on a machine without a sequencer device, so they are
  // skipped where one exists.
  const bool haveSequencer = QFile::exists("/dev/snd/seq");
  QTemporaryDir dir;
  const QString linkPath = dir.filePath("tty");
  struct Case {
    const char* name;
    QStringList args;
    QString apiFromEnvironment;
    bool needsNoSequencer;
  };
  const Case cases[] = {
      {"JACK without a server", {"--midi", "--api", "jack"}, {}, false},
      {"JACK from the environment", {"--midi"}, "jack", false},
      {"with a serial link too", {"--midi", "--api", "jack", "--serial-link", linkPath}, {}, false},
      {"ALSA without a sequencer", {"--midi", "--api", "alsa"}, {}, true},
      {"ALSA from the environment", {"--midi"}, "alsa", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsNoSequencer && haveSequencer) continue;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A server name that does not exist, with automatic start turned off, leaves every JACK case
    // without a server.
    environment.insert("JACK_DEFAULT_SERVER", "zarvox-test-no-such-server");
    environment.insert("JACK_NO_START_SERVER", "1");
    // The inherited variable is removed so that only the cases that set it choose the API.
    environment.remove("ZARVOX_MIDI_API");
    if (!c.apiFromEnvironment.isEmpty()) environment.insert("ZARVOX_MIDI_API", c.apiFromEnvironment);
    QProcess sim;
    sim.setProcessEnvironment(environment);
    sim.start(SimProcess::executable(), c.args);
    ASSERT_TRUE(sim.waitForFinished(10000));
    const QByteArray errors = sim.readAllStandardError();
    // A sanitizer's abort shows here with its report.
    EXPECT_EQ(sim.exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains("no MIDI service"));
    EXPECT_EQ(sim.readAllStandardOutput(), "");
    // The run fails before any serial link path appears, including in the case that asks for one.
    EXPECT_FALSE(QFile::exists(linkPath));
  }
}

// SIGUSR1 makes the module send a knob event without any request. The event is command 06 with a
// parameter in 1000..1008 and a value of at most 8, and a 17 read then returns that value.
TEST(SimMidiLifecycle, KnobTurnIsSentAsAnEvent) {
  MidiSim sim;
  ASSERT_TRUE(sim.ready());
  for (int turn = 0; turn < 3; ++turn) {
    SCOPED_TRACE(turn);
    // JACK without realtime scheduling drops a period's events on an xrun (a busy machine
    // has them): the knob is turned again then, as a player would.
    QByteArray event;
    // Up to three signals are sent, and each next() waits its default 2000 ms for the event.
    for (int attempt = 0; attempt < 3 && event.isEmpty(); ++attempt) {
      sim.sim.sendSignal(SIGUSR1);
      event = sim.peer->next();
    }
    // The 11 bytes are a 6-byte header, two 2-byte numbers read at offsets 6 and 8, and the F7.
    ASSERT_EQ(event.size(), 11);
    // chopped(1) drops the F7, so only header and command byte are compared.
    EXPECT_TRUE(event.startsWith(sysEx(0x06).chopped(1)));
    const int param = read14(event, 6);
    const int value = read14(event, 8);
    EXPECT_GE(param, 1000);
    EXPECT_LE(param, 1008);
    EXPECT_LE(value, 8);
    // The value the event reports is the one the module now holds.
    EXPECT_EQ(sim.peer->exchange(sysEx(0x17, num14(param))), QList<QByteArray>{sysEx(0x18, QByteArray::number(value))});
  }
}

TEST(SimMidiLifecycle, OptionsAreListedAndChecked) {
  QProcess help;
  help.start(SimProcess::executable(), {"--help"});
  ASSERT_TRUE(help.waitForFinished(5000));
  const QByteArray text = help.readAllStandardOutput();
  // The --help output must name the MIDI options, as well as the reboot and fault options.
  for (const char* option : {"--midi", "--api", "--reboot-ms", "--drop-first-replies"})
    EXPECT_TRUE(text.contains(option)) << option;

  // The bad lists are: no arguments, an unknown API, a non-numeric reboot time, --midi with a
  // value given by "=" (both non-empty and empty), and a negative drop count.
  const QStringList bad[] = {
      {},          {"--midi", "--api", "coreaudio"},        {"--midi", "--reboot-ms", "soon"}, {"--midi=a:b"},
      {"--midi="}, {"--midi", "--drop-first-replies", "-1"}};
  for (const QStringList& args : bad) {
    SCOPED_TRACE(args.join(' ').toStdString());
    QProcess sim;
    sim.start(SimProcess::executable(), args);
    ASSERT_TRUE(sim.waitForFinished(5000));
    // Every bad list exits with code 2 and writes some message on stderr.
    EXPECT_EQ(sim.exitCode(), 2);
    EXPECT_FALSE(sim.readAllStandardError().isEmpty());
  }
}

}  // namespace
}  // namespace zarvox::test
