/*
 * Keeps the process-wide link record and event object as function-local statics, and routes value
 * arrivals, the value hook and link loss through UiDispatch so they run on the user-interface
 * thread in order. Read watches form a stack through a file-local pointer that each watch saves
 * and restores.
 */
#include "link/base/link_state.h"

#include "link/base/ui_dispatch.h"

namespace zarvox {

LinkState& linkState() {
  static LinkState state;
  return state;
}

QByteArray LinkState::sysExReplyText() const {
  std::lock_guard lock(sysExMutex_);
  return SysExReplyText_;
}

void LinkState::setSysExReplyText(const QByteArray& text) {
  std::lock_guard lock(sysExMutex_);
  SysExReplyText_ = text;
}

LinkEvents& linkEvents() {
  static LinkEvents events;
  return events;
}

void NotifyLinkLost(const QString& reason) {
  UiDispatch::instance().run([reason] {
    auto& s = linkState();
    // Checked inside the dispatched work, so of two losses queued together only the first finds a
    // flag set and emits.
    if (!s.Connected && !s.FtdiOpen && !s.MidiOpen) return;
    s.FtdiOpen = s.MidiOpen = s.Connected = false;
    emit linkEvents().linkLost(reason);
  });
}

void NotifyLinkRestored() { emit linkEvents().linkRestored(); }

namespace {
ParamReceivedHandler& paramHandler() {
  static ParamReceivedHandler handler;
  return handler;
}
ParamReadWatch* activeWatch = nullptr;
}  // namespace

ParamReadWatch::ParamReadWatch(int32_t first, int count)
    : first_(first), seen_(size_t(count > 0 ? count : 0), false), outer_(activeWatch) {
  activeWatch = this;
}

ParamReadWatch::~ParamReadWatch() { activeWatch = outer_; }

void ParamReadWatch::note(int32_t param) {
  // Computed in 64 bits so a param far from first_ cannot overflow; a repeat is skipped, so with
  // first 100 and count 3, noting 101 twice gives arrived 1.
  const int64_t at = int64_t(param) - first_;
  if (at < 0 || at >= int64_t(seen_.size()) || seen_[size_t(at)]) return;
  seen_[size_t(at)] = true;
  ++arrived_;
}

int32_t ParamReadWatch::firstMissing() const {
  for (size_t i = 0; i < seen_.size(); ++i)
    if (!seen_[i]) return first_ + int32_t(i);
  return -1;
}

int32_t ParamReadWatch::lastMissing() const {
  for (size_t i = seen_.size(); i-- > 0;)
    if (!seen_[i]) return first_ + int32_t(i);
  return -1;
}

bool ParamReadAsksFor(int32_t param) { return activeWatch && activeWatch->asksFor(param); }

void SetParamReceivedHandler(ParamReceivedHandler handler) {
  UiDispatch::instance().run([h = std::move(handler)]() mutable { paramHandler() = std::move(h); });
}

void OnParamReceived(int32_t param, int32_t value) {
  UiDispatch::instance().run([param, value] {
    if (activeWatch) activeWatch->note(param);
    if (auto& h = paramHandler()) h(param, value);
  });
}

}  // namespace zarvox
