/*
 * Writes the panel's standing notices through Maintenance::addMessage: the expected wait in
 * minutes or seconds, and a three-line reminder to reopen the USB MIDI connection after a DSP or
 * DFU update.
 */
#include "maintenance/panel_notices.h"

#include "maintenance/maintenance.h"

namespace zarvox {

void ShowWaitMinutes(Maintenance& m, int minutes) {
  m.addMessage(QStringLiteral("Please wait, this will take about %1 minutes").arg(minutes));
}

void ShowWaitSeconds(Maintenance& m, int seconds) {
  m.addMessage(QStringLiteral("Please wait,  this will take about %1 seconds").arg(seconds));
}

void ShowUsbMidiHint(Maintenance& m) {
  m.addMessage(QStringLiteral("If using USB MIDI, please close"));
  m.addMessage(QStringLiteral("and re-open MIDI connection"));
  m.addMessage(QStringLiteral("after DSP/DFU update is done."));
}

}  // namespace zarvox
