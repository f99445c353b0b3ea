/*
 * A 10 ms timer takes what the module sends unasked, while the serial line is open and bytes wait.
 * The pump registers itself as the single instance and its timer as the one PumpPause stops.
 */
#include "link/serial/receive_pump.h"

#include "link/base/codepage.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/serial/pump_pause.h"
#include "link/serial/serial_frames.h"
#include "link/serial/serial_line.h"

namespace zarvox {
namespace {
ReceivePump* g_pump = nullptr;
}

ReceivePump::ReceivePump(QObject* parent) : QObject(parent) {
  g_pump = this;
  PumpPause::setPumpTimer(&pumpTimer);
  pumpTimer.setInterval(10);
  connect(&pumpTimer, &QTimer::timeout, this, &ReceivePump::pumpOnce);
  pumpTimer.start();
}

ReceivePump::~ReceivePump() {
  // A later pump replaces the registration; an older one going away must not clear the newer one.
  if (g_pump != this) return;
  g_pump = nullptr;
  PumpPause::setPumpTimer(nullptr);
}

ReceivePump* ReceivePump::instance() { return g_pump; }

void ReceivePump::pumpOnce() {
  auto& s = linkState();
  if (!s.FtdiOpen || !s.FtdiDevice || s.FtdiDevice->getReceiveQueueStatus() == 0) return;
  // Stopped during the reads below, which can wait up to 2000 ms for a line, and started again
  // only after them.
  pumpTimer.stop();
  uint8_t c = 0;
  if (ReadByte(5, c)) {
    if (c == kEsc) {
      const FrameHeader h = ReadFrameHeader();
      if (h.received && h.command == kFrameUnasked) ReceiveValues(h.count, h.first, h.sum);
    } else if (c == kPrompt) {
      LogLine(QStringLiteral(">"));
    } else if (c >= 32) {
      ReadReplyLine(cp1252Char(c), 2000);
    }
  }
  pumpTimer.start();
}

}  // namespace zarvox
