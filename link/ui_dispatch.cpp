#include "link/ui_dispatch.h"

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
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
    // The drain running on this thread takes it before it returns; posting would only wake
    // the thread once more for nothing.
    post = !ui && !drainPosted_;
    drainPosted_ = drainPosted_ || post;
  }
  if (post) QMetaObject::invokeMethod(this, &UiDispatch::drain, Qt::QueuedConnection);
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
