/*
 * Collects log lines on the user-interface thread: with views attached each line goes to all of
 * them, and without any the newest lines are held with a count of those dropped until a view
 * attaches and receives them.
 */
#include "link/base/log.h"

#include "link/base/link_state.h"
#include "link/base/ui_dispatch.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace zarvox {
namespace {

// Touched only on the user-interface thread (through UiDispatch).
struct LogBook {
  std::vector<LogView*> views;
  QStringList held;
  qint64 dropped = 0;
};

LogBook& book() {
  static LogBook b;
  return b;
}

void appendOnUiThread(const QString& line) {
  auto& b = book();
  if (b.views.empty()) {
    // At kMaxLogLines the oldest held line gives way, so the 5001st line drops the first and
    // dropped becomes 1.
    if (b.held.size() >= kMaxLogLines) {
      b.held.removeFirst();
      ++b.dropped;
    }
    b.held.append(line);
    return;
  }
  for (auto* v : b.views) v->appendLogLine(line);
}

}  // namespace

void LogLine(const QString& text) {
  UiDispatch::instance().run([text] { appendOnUiThread(text); });
}

void ClearLog() {
  UiDispatch::instance().run([] {
    auto& s = linkState();
    s.LastSerialReply.clear();
    s.setSysExReplyText({});
    auto& b = book();
    b.held.clear();
    b.dropped = 0;
    for (auto* v : b.views) v->clearLogLines();
  });
}

void AttachLogView(LogView* view) {
  UiDispatch::instance().run([view] {
    auto& b = book();
    // Attaching the same view twice does nothing, so it never gets the held lines or later lines
    // twice.
    if (std::find(b.views.begin(), b.views.end(), view) != b.views.end()) return;
    b.views.push_back(view);
    if (b.dropped > 0)
      view->appendLogLine(QStringLiteral("# %1 older log lines were dropped while no log was shown").arg(b.dropped));
    for (const auto& line : std::as_const(b.held)) view->appendLogLine(line);
    b.held.clear();
    b.dropped = 0;
  });
}

void DetachLogView(LogView* view) {
  UiDispatch::instance().run([view] {
    auto& v = book().views;
    v.erase(std::remove(v.begin(), v.end(), view), v.end());
  });
}

}  // namespace zarvox
