#pragma once

class QTimer;

namespace zarvox {

// Keeps the receive pump (receive_pump.h) from taking bytes that a running exchange is
// waiting for: stops the pump's timer and starts it again if it ran. Below the pump, so
// the frame protocol can pause it without knowing it.
class PumpPause {
public:
  PumpPause();
  ~PumpPause();
  PumpPause(const PumpPause&) = delete;
  PumpPause& operator=(const PumpPause&) = delete;

  // The running pump's timer, set by the pump while it exists; null without one.
  static void setPumpTimer(QTimer* timer);

private:
  bool wasActive_ = false;
};

}  // namespace zarvox
