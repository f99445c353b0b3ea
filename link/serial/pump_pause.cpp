/*
 * Stops the timer that ReceivePump registered, for the scope of the object, and restarts it
 * afterwards only if it was running.
 */
#include "link/serial/pump_pause.h"

#include <QTimer>

namespace zarvox {
namespace {
QTimer* g_pumpTimer = nullptr;
}

void PumpPause::setPumpTimer(QTimer* timer) { g_pumpTimer = timer; }

PumpPause::PumpPause() {
  if (g_pumpTimer) {
    wasActive_ = g_pumpTimer->isActive();
    g_pumpTimer->stop();
  }
}

PumpPause::~PumpPause() {
  if (g_pumpTimer && wasActive_) g_pumpTimer->start();
}

}  // namespace zarvox
