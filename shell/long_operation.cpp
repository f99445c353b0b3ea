/*
 * Keeps one process-wide count of nested long operations. The outermost constructor names the run
 * and clears the stop flag; the last destructor clears both and hands the queued idle actions to
 * the event loop. A stop request sets one atomic flag that operations poll. Stopped-summary lines
 * and idle actions live in plain globals used from the user-interface thread.
 */
#include "shell/long_operation.h"

#include "shell/questions.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <atomic>
#include <vector>

namespace zarvox {
namespace {

// Read by the signal handler: lock-free atomics only.
std::atomic<int> depth{0};
std::atomic<bool> stopFlag{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

QString outerName;
QString stoppedLine;
bool stopped = false;
std::vector<std::function<void()>> idleActions;

void runIdleActionsLater() {
  if (idleActions.empty()) return;
  // Moving the list out before running it means an action that registers another idle action adds
  // to a fresh list, not to the one being run; clear makes the moved-from vector surely empty.
  auto actions = std::move(idleActions);
  idleActions.clear();
  QObject* context = QCoreApplication::instance();
  // Without an application object there is no event loop to queue to, so the actions run at once.
  if (!context) {
    for (auto& action : actions) action();
    return;
  }
  QMetaObject::invokeMethod(
      context,
      [actions = std::move(actions)] {
        for (const auto& action : actions) action();
      },
      Qt::QueuedConnection);
}

}  // namespace

LongOperation::LongOperation(const char* name) {
  // Only the first of nested operations, where the count goes from 0 to 1, sets the name and
  // clears a stale stop.
  if (depth.fetch_add(1) == 0) {
    outerName = QString::fromLatin1(name);
    stopFlag.store(false);
  }
}

LongOperation::~LongOperation() {
  if (depth.fetch_sub(1) != 1) return;
  outerName.clear();
  stopFlag.store(false);
  runIdleActionsLater();
}

bool LongOperation::running() { return depth.load() > 0; }
QString LongOperation::runningName() { return running() ? outerName : QString(); }

void LongOperation::requestStop() {
  if (running()) stopFlag.store(true);
}

bool LongOperation::requestStopFromSignal() {
  if (depth.load() == 0) return false;
  stopFlag.store(true);
  return true;
}

bool LongOperation::stopRequested() { return stopFlag.load(); }

void LongOperation::noteStopped(const QString& done) {
  stoppedLine = done;
  stopped = true;
}

bool LongOperation::takeStopped(QString& done) {
  if (!stopped) return false;
  done = stoppedLine;
  stopped = false;
  stoppedLine.clear();
  return true;
}

void LongOperation::whenIdle(std::function<void()> action) {
  if (!running()) return action();
  idleActions.push_back(std::move(action));
}

bool confirmStop(Questions& questions, const QString& what) {
  if (!LongOperation::running()) return true;
  const QString text = QStringLiteral("%1 is running. Stop it and %2?").arg(LongOperation::runningName(), what);
  if (questions.yesNo(text, BoxIcon::Warning) != Answer::Yes) return false;
  LongOperation::requestStop();
  return true;
}

}  // namespace zarvox
