#pragma once

#include <QObject>
#include <functional>
#include <mutex>
#include <vector>

namespace zarvox {

// One ordered queue of work for the user-interface thread. Log lines and received
// values from other threads go through it, so they are applied in the order written.
class UiDispatch : public QObject {
  Q_OBJECT
public:
  static UiDispatch& instance();

  // Runs `work` on the user-interface thread: at once (after anything queued earlier)
  // when called there, otherwise queued in order.
  void run(std::function<void()> work);

  // Applies everything queued so far; call only on the user-interface thread.
  void drain();

  static bool onUiThread();

protected:
  // The posted drain: a plain event that our code never reads, since the thread sanitizer
  // cannot see the lock under which Qt hands it over.
  void customEvent(QEvent*) override { drain(); }

private:
  UiDispatch() = default;
  std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  bool drainPosted_ = false;
  bool draining_ = false;
};

}  // namespace zarvox
