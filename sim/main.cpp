// zarvox5-sim: a software Zarvox.5 module for end-to-end tests and benchmarks.
#include "activity_log.h"
#include "command_interpreter.h"
#include "dsp_mode.h"
#include "link_silence.h"
#include "maintenance_commands.h"
#include "midi_side.h"
#include "module_reboot.h"
#include "module_state.h"
#include "options.h"
#include "serial_side.h"
#include "state_file.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <pthread.h>

using namespace zarvox::sim;

namespace {

using Clock = std::chrono::steady_clock;
// How often pending state is considered for saving.
constexpr auto kHousekeepingTick = std::chrono::milliseconds(50);

timespec asTimeout(Clock::duration duration) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(duration, Clock::duration::zero())).count();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(nanos / 1'000'000'000LL);
  ts.tv_nsec = static_cast<long>(nanos % 1'000'000'000LL);
  return ts;
}

// Test fixtures wait for these lines; one printf each keeps them whole.
void printLine(const QString& line) {
  std::printf("%s\n", line.toLocal8Bit().constData());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // This thread takes the signals with sigtimedwait; blocked before any thread
  // starts, so the link threads inherit the mask and never see them.
  sigset_t takenSignals;
  sigemptyset(&takenSignals);
  for (const int signal : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2}) sigaddset(&takenSignals, signal);
  pthread_sigmask(SIG_BLOCK, &takenSignals, nullptr);

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("zarvox5-sim"));

  if (QCoreApplication::arguments().contains(QStringLiteral("--version"))) {
    printLine(QStringLiteral("zarvox5-sim " ZARVOX_VERSION));
    return 0;
  }
  SimOptions options;
  const ParseResult parsed = parseOptions(QCoreApplication::arguments(), options);
  if (parsed.action == ParseResult::Action::ShowHelp) {
    std::fputs(parsed.message.toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (parsed.action == ParseResult::Action::Fail) {
    std::fprintf(stderr, "zarvox5-sim: %s\nTry --help.\n", parsed.message.toLocal8Bit().constData());
    return 2;
  }
  const auto silence = std::make_shared<LinkSilence>(options.faults.silentAfter, options.faults.unplugAfter);
  options.faults.silence = silence;

  const ActivityLog log(options.verbose);
  ModuleState state(options.identity, options.faults.seed);
  if (options.faults.corruptStoredBlock >= 0)
    state.setFaultyWriteBlock(options.faults.corruptStoredBlock, options.faults.corruptStoredTimes);
  std::optional<StateFile> stateFile;
  if (!options.statePath.isEmpty()) {
    stateFile.emplace(options.statePath, state, log);
    stateFile->load();
  }
  CommandInterpreter interpreter(state);
  ModuleReboot reboot(std::chrono::milliseconds(options.rebootMs), log);
  reboot.addCommand(interpreter);
  DspMode dsp(options.dspUpdateMs);
  MaintenanceCommands maintenance(state, reboot, dsp, options.activatedFirmware.toStdString(), log);
  maintenance.addTo(interpreter);
  for (const QString& name : options.refused) interpreter.refuse(name.toStdString());
  for (const QString& name : options.ignoredQueries) interpreter.ignoreQuery(name.toStdString());

  std::unique_ptr<SerialSide> serial;
  QString error;
  if (!options.serialLink.isEmpty()) {
    serial = std::make_unique<SerialSide>(state, interpreter, options, log);
    if (!serial->open(&error)) {
      std::fprintf(stderr, "zarvox5-sim: %s\n", error.toLocal8Bit().constData());
      return 1;
    }
    serial->setZudiRizaReceiver([&maintenance](std::vector<std::uint8_t> bytes) { maintenance.takeZudiRiza(std::move(bytes)); });
  }
  std::unique_ptr<MidiSide> midi;
  if (options.midi.enabled) {
    midi = std::make_unique<MidiSide>(state, interpreter, options, log);
    if (!midi->open(&error)) {
      std::fprintf(stderr, "zarvox5-sim: no MIDI service: %s\n", error.toLocal8Bit().constData());
      return 1;
    }
  }

  // The links go quiet first and the ports go; on the way up, the serial side says it
  // is back before the ports reappear.
  reboot.addLink([&silence] { silence->setRebooting(true); },
                 [&silence, &serial, &dsp] {
                   silence->setRebooting(false);
                   dsp.rebooted();
                   if (serial) serial->announceRestart();
                 });
  if (midi) {
    reboot.addLink(
        [&midi] {
          if (midi->closePorts()) printLine(QStringLiteral("midi: off"));
        },
        [&midi, &options, &silence] {
          // A cable pulled during the restart brings nothing back.
          if (!silence->unplugged() && midi->reopenPorts()) printLine(QStringLiteral("midi: ") + options.midi.portName);
        });
  }

  if (serial) {
    printLine(serial->ttyPath());
    log.activity(QStringLiteral("serving %1 on %2").arg(options.serialLink, serial->ttyPath()));
    serial->start();
  }
  if (midi) {
    printLine(QStringLiteral("midi: ") + options.midi.portName);
    log.activity(QStringLiteral("serving MIDI ports \"%1\" on %2").arg(options.midi.portName, midi->serviceName()));
    midi->start();
  }
  std::atomic<bool> loseLinksInRestart = false;
  reboot.addLink(
      [&] {
        if (loseLinksInRestart.exchange(false)) {
          log.activity(QStringLiteral("links lost during the restart (fault)"));
          silence->unplugNow();
        }
      },
      [] {});
  using Activation = FaultOptions::Activation;
  if (options.faults.activation != Activation::Normal)
    maintenance.setActivationHook([&, fault = options.faults.activation](Reply answer) {
      if (fault == Activation::Reboot) {
        log.activity(QStringLiteral("restarting at the activation, without an answer (fault)"));
        silence->setRebooting(true);
        answer.lines.clear();
        answer.silent = true;
      } else if (fault == Activation::LoseLink) {
        loseLinksInRestart = true;
      } else {
        silence->corruptNextReply();
      }
      reboot.request();
      return answer;
    });
  if (options.faults.rebootAfter >= 0)
    silence->whenSent(options.faults.rebootAfter, [&reboot, &log, &silence] {
      log.activity(QStringLiteral("restarting by itself (fault)"));
      // No command to answer first: the module goes quiet at this byte.
      silence->setRebooting(true);
      reboot.request();
    });
  reboot.start();

  const auto turnKnob = [&] {
    const KnobTurn turn = state.turnKnob();
    if (serial) serial->announceKnobTurn(turn);
    if (midi) midi->announceKnobTurn(turn);
  };
  // A sweep runs the knob from 0 up to the top and back, one value per step.
  int sweepStep = 0;
  int sweepLeft = 0;
  auto nextSweep = Clock::time_point::max();
  const auto sweepEvery = std::chrono::milliseconds(options.sweepEveryMs);
  const auto sweepValue = [&options](int step) {
    const int period = 2 * options.sweepTop;
    const int at = step % period;
    return static_cast<std::uint8_t>(at <= options.sweepTop ? at : period - at);
  };
  const auto sweepDue = [&](Clock::time_point now) {
    while (sweepLeft > 0 && now >= nextSweep) {
      const KnobTurn turn = state.moveKnob(options.sweepParam, sweepValue(sweepStep++));
      if (serial) serial->announceKnobTurn(turn);
      if (midi) midi->announceKnobTurn(turn);
      if (--sweepLeft == 0) {
        log.activity(QStringLiteral("sweep of #%1 done: %2 values").arg(options.sweepParam).arg(sweepStep));
        nextSweep = Clock::time_point::max();
      } else if (options.sweepEveryMs > 0) {
        nextSweep += sweepEvery;
      }
    }
  };
  int exitCode = 0;
  bool midiGone = false;
  bool serialGone = false;
  const auto knobEvery = std::chrono::milliseconds(options.knobEveryMs);
  auto nextKnob = options.knobEveryMs > 0 ? Clock::now() + knobEvery : Clock::time_point::max();
  for (bool running = true; running;) {
    auto now = Clock::now();
    const auto wakeAt = std::min({nextKnob, nextSweep, now + kHousekeepingTick});
    const timespec timeout = asTimeout(wakeAt - now);
    switch (sigtimedwait(&takenSignals, nullptr, &timeout)) {
      case SIGTERM:
      case SIGINT: running = false; break;
      case SIGUSR1:
        if (options.sweepParam == 0) {
          turnKnob();
        } else if (sweepLeft == 0) {
          sweepStep = 0;
          sweepLeft = options.sweepCount;
          nextSweep = Clock::now();
        }
        break;
      case SIGUSR2:
        log.activity(QStringLiteral("restart notice"));
        if (serial) serial->announceRestart();
        break;
      default:  // timeout or EINTR
        break;
    }
    now = Clock::now();
    if (now >= nextKnob) {
      turnKnob();
      // Fixed cadence, but no burst of turns to catch up after a stall.
      nextKnob = std::max(nextKnob + knobEvery, now);
    }
    sweepDue(now);
    if (midi && !midiGone) {
      switch (dsp.due(now)) {
        case DspMode::Step::ClosePorts:
          if (midi->closePorts()) printLine(QStringLiteral("midi: off"));
          break;
        case DspMode::Step::OpenPorts:
          if (midi->reopenPorts()) printLine(QStringLiteral("midi: ") + options.midi.portName);
          break;
        case DspMode::Step::None: break;
      }
    }
    if (midi && !midiGone && silence->unplugged()) {
      // The serial side closes its terminal itself, at the byte that pulled the cable.
      log.warning(QStringLiteral("MIDI ports removed for good (fault)"));
      if (midi->closePorts()) printLine(QStringLiteral("midi: off"));
      midi->stop();
      midiGone = true;
      if (!serial || serialGone) running = false;
    }
    if (midi && !midiGone && midi->lost()) {
      // A module unplugged from a MIDI service that is gone; the cable may still serve.
      midi->stop();
      midiGone = true;
      if (!serial || serialGone) {
        log.warning(QStringLiteral("no MIDI service left; stopping"));
        exitCode = 1;
        running = false;
      } else {
        log.warning(QStringLiteral("MIDI side closed; the serial side goes on"));
      }
    }
    if (serial && !serialGone && serial->lost()) {
      // A pulled cable, asked for by --lose-link-after: no error of the simulator's.
      // Its thread has ended by itself; it is joined on the way out.
      serialGone = true;
      printLine(QStringLiteral("serial: off"));
      if (!midi || midiGone) running = false;
    }
    if (stateFile) stateFile->saveIfDue(now);
  }

  reboot.stop();
  if (midi) midi->stop();
  if (serial) serial->stop();
  if (stateFile) stateFile->saveNow();
  // The fault campaign places --silent-after and its kin inside an exchange from this count.
  log.activity(QStringLiteral("stopped after sending %1 bytes").arg(silence->sent()));
  return exitCode;
}
