#pragma once

#include "maintenance/maintenance.h"

#include <QStringList>

namespace zarvox::test {

// The module's times for a simulator started with `simArgs`: each restart wait is the
// simulator's --reboot-ms (3000 when not given, its default) and a margin; a simulator
// that stays away longer than the module's own wait (a test of a module that does not come
// back) gets a short wait, which ends before it is back all the same. The pauses the
// simulator does not need are short.
inline ModuleTimes moduleTimesFor(const QStringList& simArgs) {
  constexpr int kSimDefaultRebootMs = 3000;
  constexpr int kMarginMs = 1000;
  constexpr int kPauseMs = 50;
  constexpr int kPortPauseMs = 200;  // MIDI ports gone and back on the test's JACK server
  const qsizetype at = simArgs.indexOf(QStringLiteral("--reboot-ms"));
  const int rebootMs = at >= 0 && at + 1 < simArgs.size() ? simArgs[at + 1].toInt() : kSimDefaultRebootMs;
  ModuleTimes t;
  const auto restart = [&](int moduleMs) { return rebootMs + kMarginMs <= moduleMs ? rebootMs + kMarginMs : kMarginMs; };
  t.firmwareRestartMs = restart(t.firmwareRestartMs);
  t.rebootMs = restart(t.rebootMs);
  t.beforeClosingPortsMs = t.portSettleMs = t.dspReopenMs = kPortPauseMs;
  t.reInitSettleMs = t.finalizeWriteMs = t.finalizeSettleMs = t.beforeBoardReadMs = kPauseMs;
  return t;
}

}  // namespace zarvox::test
