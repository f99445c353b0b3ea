#include "maintenance/update_menu.h"

#include "link/base/link_state.h"
#include "maintenance/activation.h"
#include "maintenance/dsp_update.h"
#include "maintenance/maintenance.h"
#include "maintenance/reinit_reboot.h"
#include "maintenance/update_procedures.h"
#include "shell/folders.h"
#include "shell/questions.h"

namespace zarvox {
namespace {

// The two filters differ only in which type comes first, the one the dialog starts with; askFile
// picks one by its dat flag.
const QString kBinFilter = QStringLiteral("BIN (*.BIN *.bin);;DAT (*.DAT *.dat);;INI (*.INI *.ini);;EXE (*.EXE *.exe)");
const QString kDatFilter = QStringLiteral("DAT (*.DAT *.dat);;BIN (*.BIN *.bin);;INI (*.INI *.ini);;EXE (*.EXE *.exe)");

QString askFile(Maintenance& m, const QString& title, bool dat, const QString& proposed) {
  FileQuestion q;
  q.title = title;
  q.folder = folders().UpdatesFolder;
  q.filter = dat ? kDatFilter : kBinFilter;
  q.proposedName = proposed;
  return m.questions().openFile(q);
}

void addLines(Maintenance& m, const QStringList& lines) {
  for (const QString& line : lines) m.addMessage(line);
}

}  // namespace

// Built once, on the first call. The panel fills its menu from this list, and ComboBoxUpdateChange
// numbers its cases by the same indexes, so moving a line here changes which update it starts.
const QStringList& updateMenuLines() {
  static const QStringList lines = {
      QStringLiteral("Update via MIDI or FTDI Device..."),
      QStringLiteral("Firmware file"),
      QStringLiteral("EEPROM (Defaults) file"),
      QStringLiteral("FPGA (Sound Engine) file"),
      QStringLiteral("Scan Driver file"),
      QStringLiteral("WaveSet files"),
      QStringLiteral("Tapering files"),
      QStringLiteral("FIR Coefficient file"),
      QStringLiteral("Preset Block file"),
      QStringLiteral("DSP (by DreamDFU)"),
  };
  return lines;
}

bool ComboBoxUpdateChange(Maintenance& m, int line, bool useShadow) {
  m.addMessage({});
  // Without a connection, or for the title line or an index past the list, it returns before any
  // file is asked for and writes neither "Done." nor the warning.
  if (!linkState().Connected || line < 1 || line > 9) return false;
  bool ok = false;
  QString path;
  switch (line) {
    case 1:
      path = askFile(m, QStringLiteral("Open Firmware Flash BIN File:"), false, QStringLiteral("firmware.bin"));
      ok = !path.isEmpty() && UpdateFirmware(m, path);
      if (ok) {
        addLines(m, {{},
                     QStringLiteral("Firmware Update OK"),
                     QStringLiteral("PLEASE NOTE:"),
                     QStringLiteral("New Firmware might need parameter"),
                     QStringLiteral("adjustments or initialization.")});
        // Firmware and EEPROM uploads wait for activation (UpdateFirmware and UpdateEeprom set
        // their pending marks), so both of these cases follow up with the activation hints.
        ShowActivateHints(m);
      }
      break;
    case 2:
      path = askFile(m, QStringLiteral("Open EEPROM (Default Settings) BIN File:"), false, QStringLiteral("eeprom.bin"));
      ok = !path.isEmpty() && UpdateEeprom(m, path);
      if (ok) {
        addLines(m, {{},
                     QStringLiteral("EEPROM Update OK"),
                     QStringLiteral("PLEASE NOTE:"),
                     QStringLiteral("EEPROM defaults for MIDI Expander loaded -"),
                     QStringLiteral("might not be appropriate for your device.")});
        ShowActivateHints(m);
      }
      break;
    case 3:
      path = askFile(m, QStringLiteral("Open FPGA Sound Engine BIN File:"), false, QStringLiteral("zarvox_main.bin"));
      // useShadow counts only if the board reports shadow memory; UpdateFpga checks that itself.
      ok = !path.isEmpty() && UpdateFpga(m, path, useShadow);
      if (ok) addLines(m, {{}, QStringLiteral("FPGA Update OK")});
      break;
    case 4:
      path = askFile(m, QStringLiteral("Open Scan Driver DAT File:"), true, QStringLiteral("scan.dat"));
      ok = !path.isEmpty() && UpdateScanDriver(m, path, useShadow);
      if (ok) {
        addLines(m, {{}, QStringLiteral("Scan Driver Update OK")});
        // The new driver runs once the module has re-initialised.
        ok = BtnReInitClick(m);
      }
      break;
    case 5:
      m.addMessage(QStringLiteral("Update all wavesets..."));
      // Only one file is asked for: UpdateWavesets sends waveset0.bin to waveset7.bin from that
      // file's folder, whatever name was picked.
      path = askFile(m, QStringLiteral("Locate Waveset0.BIN File:"), false, QStringLiteral("waveset0.bin"));
      ok = !path.isEmpty() && UpdateWavesets(m, path);
      break;
    case 6:
      m.addMessage(QStringLiteral("Update all taperings..."));
      // Likewise, taper1.dat to taper4.dat come from the picked file's folder.
      path = askFile(m, QStringLiteral("Locate Taper1.DAT File:"), true, QStringLiteral("taper1.dat"));
      ok = !path.isEmpty() && UpdateTaperings(m, path);
      break;
    case 7:
      path = askFile(m, QStringLiteral("Open FIR coefficient DAT File:"), true, QStringLiteral("fir_coe.dat"));
      ok = !path.isEmpty() && UpdateFirCoefficients(m, path);
      break;
    case 8:
      path = askFile(m, QStringLiteral("Open Preset Block DAT File:"), true, QStringLiteral("presets.dat"));
      ok = !path.isEmpty() && UpdatePresetBlock(m, path);
      break;
    // No file is asked for here; StartDspUpdate alone decides the outcome.
    case 9: ok = StartDspUpdate(m); break;
  }
  m.addMessage({});
  // Written for every line from 1 to 9, also when the dialog was cancelled.
  m.addMessage(ok ? QStringLiteral("Done.") : QStringLiteral("WARNING: Update failed or cancelled!"));
  return ok;
}

}  // namespace zarvox
