#include "cli/stop_signal.h"

#include "shell/long_operation.h"

#include <QString>
#include <atomic>
#include <csignal>
#include <signal.h>
#include <cstdio>

using namespace zarvox;

namespace {

constexpr int kExitInterrupted = 128 + SIGINT;

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Async-signal-safe: lock-free atomics, signal() and raise() only.
void onInterrupt(int) {
  if (!interrupted.load() && LongOperation::requestStopFromSignal()) {
    interrupted.store(true);
    return;
  }
  std::signal(SIGINT, SIG_DFL);
  std::raise(SIGINT);
}

}  // namespace

void installStopOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  // Reads and writes on the link go on after the handler; the operation stops at its boundary.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

int exitCodeAfterInterrupt(int rc) {
  if (!interrupted.load()) return rc;
  QString done;
  if (!LongOperation::takeStopped(done)) {
    std::fprintf(stderr, "zarvox5-cli: interrupted, but the operation had finished already.\n");
    return rc;
  }
  std::fprintf(stderr, "zarvox5-cli: stopped by Ctrl+C. %s\n", done.toLocal8Bit().constData());
  return kExitInterrupted;
}
