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

namespace {
ParamReceivedHandler& paramHandler() {
  static ParamReceivedHandler handler;
  return handler;
}
}  // namespace

void SetParamReceivedHandler(ParamReceivedHandler handler) {
  UiDispatch::instance().run([h = std::move(handler)]() mutable { paramHandler() = std::move(h); });
}

void OnParamReceived(int32_t param, int32_t value) {
  UiDispatch::instance().run([param, value] {
    if (auto& h = paramHandler()) h(param, value);
  });
}

}  // namespace zarvox
