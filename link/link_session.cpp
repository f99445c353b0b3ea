/*
 * Tears down the module link: the stop commands go first, while a link is still open to carry
 * them, then the shared link state is closed and cleared.
 */
#include "link/link_session.h"

#include "link/command_layer.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/midi_port_management.h"
#include "link/serial/serial_line.h"
#include "link/base/wait.h"

namespace zarvox {

void closeModuleLink() {
  SendCmdDefault(QStringLiteral("9900=0"));
  SendCmdDefault(QStringLiteral("9901=0"));
  SendCmdDefault(QStringLiteral("9903=0"));
  // Pauses 100 ms after the last stop command before the link it went over is closed.
  WaitMs(100);
  auto& s = linkState();
  if (s.FtdiOpen) {
    CloseFtdiDevice();
    LogLine(QStringLiteral("# FTDI device connection closed."));
  }
  s.FtdiOpen = false;
  if (s.MidiOpen) {
    CloseMidiPorts();
    LogLine(QStringLiteral("# MIDI connection closed."));
  }
  s.Connected = false;
}

}  // namespace zarvox
