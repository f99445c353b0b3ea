#include "link/midi/midi_jack_call.h"

#include "link/base/log.h"
#include "link/base/ui_dispatch.h"
#include "link/base/wait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <jack/jack.h>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QTimer>

namespace zarvox {
namespace {

struct CallState {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  std::function<void()> call;
  std::function<void()> late;
  // User-interface thread only: the event loop a wait runs, which the call's end quits.
  QEventLoop* loop = nullptr;
};

// Calls given up on that have not ended yet: while there is one, the server is known not
// to answer, and further calls are not waited for (each would only add its own time-out).
std::atomic<int> unanswered = 0;

// User-interface thread only: a wait that runs events is under way.
bool waitingWithEvents = false;

std::mutex periodSourcesMutex;
std::vector<jack_client_t*> periodSources;

// Waits at most `ms` for the call to end; true when it did.
bool awaitEnd(const std::shared_ptr<CallState>& state, int ms) {
  if (!QCoreApplication::instance() || !UiDispatch::onUiThread() || waitingWithEvents) {
    std::unique_lock lock(state->mutex);
    return state->finished.wait_for(lock, std::chrono::milliseconds(ms), [&] { return state->done; });
  }
  {
    std::lock_guard lock(state->mutex);
    if (state->done) return true;
  }
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(ms);
  state->loop = &loop;
  waitingWithEvents = true;
  // The call's end is posted after it set `done`: checked once more with the loop in place.
  bool done = false;
  {
    std::lock_guard lock(state->mutex);
    done = state->done;
  }
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
  waitingWithEvents = false;
  state->loop = nullptr;
  std::lock_guard lock(state->mutex);
  return state->done;
}

}  // namespace

_jack_client* openJackClient(const char* name) {
  constexpr int kAttempts = 3;
  constexpr auto kPause = std::chrono::milliseconds(100);
  for (int attempt = 1;; ++attempt) {
    jack_status_t status{};
    if (jack_client_t* client = jack_client_open(name, JackNoStartServer, &status)) return client;
    if (!(status & JackServerError) || attempt == kAttempts) return nullptr;
    std::this_thread::sleep_for(kPause);
  }
}

std::string jackNoAnswerText(const char* what) { return std::string("the JACK server does not answer (") + what + ')'; }

void addJackPeriodSource(jack_client_t* client) {
  std::lock_guard lock(periodSourcesMutex);
  periodSources.push_back(client);
}

void removeJackPeriodSource(jack_client_t* client) {
  std::lock_guard lock(periodSourcesMutex);
  std::erase(periodSources, client);
}

std::optional<uint32_t> jackPeriodMark() {
  std::lock_guard lock(periodSourcesMutex);
  if (periodSources.empty()) return std::nullopt;
  return jack_last_frame_time(periodSources.back());
}

bool jackPeriodsStoppedSince(const std::optional<uint32_t>& mark) {
  const auto now = jackPeriodMark();
  return mark && now && *now == *mark;
}

bool runJackCall(const char* what, std::function<void()> call, std::function<void()> late, int timeoutMs, bool quiet) {
  auto state = std::make_shared<CallState>();
  state->call = std::move(call);
  state->late = std::move(late);
  const bool ui = QCoreApplication::instance() && UiDispatch::onUiThread();
  // Detached: a call stuck in a stopped server must not hold anyone who joins it.
  std::thread([state, ui] {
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
    lock.unlock();
    if (ui)
      UiDispatch::instance().run([state] {
        if (state->loop) state->loop->quit();
      });
  }).detach();
  // Long enough for a server that was just let go again to catch up with its backlog.
  constexpr int kSilentWaitMs = 1000;
  // How often a slow call looks again whether the server's periods still go on.
  constexpr int kProgressLookMs = 1000;
  if (unanswered.load(std::memory_order_acquire) > 0) timeoutMs = std::min(timeoutMs, kSilentWaitMs);
  const Deadline slowLimit(std::max(timeoutMs, kJackSlowAnswerMs));
  auto frame = jackPeriodMark();
  bool ended = awaitEnd(state, timeoutMs);
  while (!ended && frame && !slowLimit.passed()) {
    // A server that ran no period since the last look has stopped, not slowed down.
    if (jackPeriodsStoppedSince(frame)) break;
    frame = jackPeriodMark();
    ended = awaitEnd(state, std::min(kProgressLookMs, std::max(1, slowLimit.remaining())));
  }
  if (ended) return true;
  std::unique_lock lock(state->mutex);
  if (state->done) return true;
  state->abandoned = true;
  unanswered.fetch_add(1, std::memory_order_acq_rel);
  lock.unlock();
  if (!quiet) LogLine(QStringLiteral("### ERROR: ") + QString::fromStdString(jackNoAnswerText(what)));
  return false;
}

}  // namespace zarvox
