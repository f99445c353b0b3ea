#include "link/midi/midi_jack_call.h"

#include "link/base/log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <QString>

namespace zarvox {
namespace {

struct CallState {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  std::function<void()> call;
  std::function<void()> late;
};

// Calls given up on that have not ended yet: while there is one, the server is known not
// to answer, and further calls are not waited for (each would only add its own time-out).
std::atomic<int> unanswered = 0;

}  // namespace

std::string jackNoAnswerText(const char* what) { return std::string("the JACK server does not answer (") + what + ')'; }

bool runJackCall(const char* what, std::function<void()> call, std::function<void()> late, int timeoutMs, bool quiet) {
  auto state = std::make_shared<CallState>();
  state->call = std::move(call);
  state->late = std::move(late);
  // Detached: a call stuck in a stopped server must not hold anyone who joins it.
  std::thread([state] {
    state->call();
    std::unique_lock lock(state->mutex);
    state->done = true;
    if (state->abandoned) {
      lock.unlock();
      if (state->late) state->late();
      unanswered.fetch_sub(1, std::memory_order_acq_rel);
      return;
    }
    state->finished.notify_all();
  }).detach();
  // Long enough for a server that was just let go again to catch up with its backlog.
  constexpr int kSilentWaitMs = 1000;
  if (unanswered.load(std::memory_order_acquire) > 0) timeoutMs = std::min(timeoutMs, kSilentWaitMs);
  std::unique_lock lock(state->mutex);
  if (state->finished.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state->done; })) return true;
  state->abandoned = true;
  unanswered.fetch_add(1, std::memory_order_acq_rel);
  lock.unlock();
  if (!quiet) LogLine(QStringLiteral("### ERROR: ") + QString::fromStdString(jackNoAnswerText(what)));
  return false;
}

}  // namespace zarvox
