// zarvox5-sim: a software Zarvox.5 module for end-to-end tests and benchmarks.
#include "activity_log.h"
#include "command_interpreter.h"
#include "module_state.h"
#include "options.h"
#include "serial_side.h"
#include "state_file.h"

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <pthread.h>

using namespace zarvox::sim;

namespace {

using Clock = std::chrono::steady_clock;
// How often pending state is considered for saving.
constexpr auto kHousekeepingTick = std::chrono::milliseconds(50);

timespec asTimeout(Clock::duration duration) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::max(duration, Clock::duration::zero()))
                         .count();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(nanos / 1'000'000'000LL);
  ts.tv_nsec = static_cast<long>(nanos % 1'000'000'000LL);
  return ts;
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

  const ActivityLog log(options.verbose);
  ModuleState state(options.identity, options.faults.seed);
  std::optional<StateFile> stateFile;
  if (!options.statePath.isEmpty()) {
    stateFile.emplace(options.statePath, state, log);
    stateFile->load();
  }
  CommandInterpreter interpreter(state);

  SerialSide serial(state, interpreter, options, log);
  QString error;
  if (!serial.open(&error)) {
    std::fprintf(stderr, "zarvox5-sim: %s\n", error.toLocal8Bit().constData());
    return 1;
  }
  std::printf("%s\n", serial.ttyPath().toLocal8Bit().constData());
  std::fflush(stdout);
  log.activity(QStringLiteral("serving %1 on %2").arg(options.serialLink, serial.ttyPath()));
  serial.start();

  const auto knobEvery = std::chrono::milliseconds(options.knobEveryMs);
  auto nextKnob = options.knobEveryMs > 0 ? Clock::now() + knobEvery : Clock::time_point::max();
  for (bool running = true; running;) {
    auto now = Clock::now();
    const auto wakeAt = std::min(nextKnob, now + kHousekeepingTick);
    const timespec timeout = asTimeout(wakeAt - now);
    switch (sigtimedwait(&takenSignals, nullptr, &timeout)) {
      case SIGTERM:
      case SIGINT:
        running = false;
        break;
      case SIGUSR1:
        serial.announceKnobTurn(state.turnKnob());
        break;
      case SIGUSR2:
        log.activity(QStringLiteral("restart notice"));
        serial.announceRestart();
        break;
      default:  // timeout or EINTR
        break;
    }
    now = Clock::now();
    if (now >= nextKnob) {
      serial.announceKnobTurn(state.turnKnob());
      // Fixed cadence, but no burst of turns to catch up after a stall.
      nextKnob = std::max(nextKnob + knobEvery, now);
    }
    if (stateFile) stateFile->saveIfDue(now);
  }

  serial.stop();
  if (stateFile) stateFile->saveNow();
  log.activity(QStringLiteral("stopped"));
  return 0;
}
