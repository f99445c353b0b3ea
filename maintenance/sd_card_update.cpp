/*
 * Turns a chosen SD-card menu line into one "UPD<n>=1" command with that line's time-out, after an
 * OK/Cancel question, writing progress and errors to the Maintenance's messages and holding it
 * busy meanwhile.
 */
#include "maintenance/sd_card_update.h"

#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "maintenance/maintenance.h"
#include "maintenance/panel_notices.h"
#include "shell/questions.h"

namespace zarvox {
namespace {

// Time-outs of "UPD0=1" .. "UPD5=1": how long the module may load from its card.
constexpr int kLineTimeoutMs[] = {25000, 10000, 20000, 5000, 5000, 15000};

}  // namespace

const QStringList& sdCardUpdateLines() {
  static const QStringList lines = {
      QStringLiteral("Update via SD Card..."),
      QStringLiteral("All (Firmware, FPGA, Scan Driver etc)"),
      QStringLiteral("Firmware/EEPROM"),
      QStringLiteral("FPGA, Scan Driver, Taperings, Wavesets"),
      QStringLiteral("Scan Driver"),
      QStringLiteral("EEPROM only"),
      QStringLiteral("Presets"),
  };
  return lines;
}

bool ComboBoxSDcardUpdateChange(Maintenance& m, int line) {
  if (line < 1 || line > 6) return false;
  if (m.questions().okCancel(QStringLiteral("Confirm Zarvox Update from SD card. Check Message field for further instructions."),
                             BoxIcon::Information) != Answer::Ok)
    return false;
  auto& s = linkState();
  m.addMessage(QStringLiteral("Check Zarvox Display for current action."));
  m.SetBusy(true);
  bool ok = s.Connected;
  if (s.Connected) {
    QString reply;
    ok = SendCmd(QStringLiteral("UPD%1=1").arg(line - 1), kLineTimeoutMs[line - 1], reply);
    if (!ok) m.addMessage(QStringLiteral("ERROR: Zarvox responded ") + reply);
  } else {
    m.addMessage(QStringLiteral("ERROR: No connection to Zarvox.5!"));
  }
  // Every line but presets gets the USB MIDI hint while MIDI is open, even after a failure.
  if (s.MidiOpen && line <= 5) ShowUsbMidiHint(m);
  if (ok) m.addMessage(QStringLiteral("Done."));
  m.SetBusy(false);
  if (ok && line <= 3) m.addMessage(QStringLiteral("Click \"ReInit\" to refresh values."));
  return ok;
}

}  // namespace zarvox
