#include "link/base/ui_dispatch.h"

#include <QCoreApplication>
#include <QThread>

namespace zarvox {

UiDispatch& UiDispatch::instance() {
  static UiDispatch* dispatch = [] {
    auto* d = new UiDispatch;
    if (auto* app = QCoreApplication::instance()) d->moveToThread(app->thread());
    return d;
  }();
  return *dispatch;
}

bool UiDispatch::onUiThread() {
  auto* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

void UiDispatch::run(std::function<void()> work) {
  const bool ui = onUiThread();
  if (ui && !draining_) {
    drain();
    work();
    return;
  }
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(work));
  // The drain running on this thread takes it before it returns; posting would only wake
  // the thread once more for nothing.
  if (ui || drainPosted_) return;
  drainPosted_ = true;
  // Posted under the lock, which the drain takes before Qt frees the event: that orders
  // the two for the thread sanitizer, which cannot see Qt's own queue lock.
  QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

void UiDispatch::drain() {
  // Work queued by a handler that is running now is picked up by this loop, in order.
  if (draining_) return;
  draining_ = true;
  for (;;) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(pending_);
      drainPosted_ = false;
    }
    if (batch.empty()) break;
    for (auto& work : batch) work();
  }
  draining_ = false;
}

}  // namespace zarvox
