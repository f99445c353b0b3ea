#pragma once

#include "maintenance/board_info.h"
#include "maintenance/panel_output.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace zarvox {

class DeviceChooser;
class Questions;

// How long the operations give the module, in ms: what the module needs, so a test may
// shorten them only for a simulator that restarts sooner.
struct ModuleTimes {
  int firmwareRestartMs = 18000;    // a firmware activation: the copy to the controller and the restart
  int rebootMs = 8000;              // the restart after "RST=1"
  int beforeClosingPortsMs = 1000;  // the module's answer still on its way before its ports go away
  int portSettleMs = 1000;          // re-opened MIDI ports before the first message reaches the module
  int dspReopenMs = 2500;           // the DSP's MIDI ports back after the updater ended
  int reInitSettleMs = 500;         // the reloaded defaults before the board is read
  int finalizeWriteMs = 200;        // "WEN=0" stored before "FIN=1"
  int finalizeSettleMs = 500;       // after "FIN=1"
  int beforeBoardReadMs = 1000;     // after finalize or a preset init, before the board is read
};

// The update and maintenance state of the running program: the board information, the
// panel's busy state and fields, and where the operations show their lines. The panel
// window and the CLI each hand the operations one of these; nothing is kept twice.
class Maintenance {
public:
  // Shows nothing until an output is attached.
  Maintenance();
  explicit Maintenance(PanelOutput& output);
  Maintenance(const Maintenance&) = delete;
  Maintenance& operator=(const Maintenance&) = delete;

  PanelOutput& output() { return *output_; }
  // Null detaches: the lines then go nowhere.
  void setOutput(PanelOutput* output) { output_ = output ? output : &silent_; }

  // PanelBusy: a flag, not a counter. Lets pending events run so the lamp shows at once.
  // While a BusyHold lives, SetBusy(false) leaves it on.
  void SetBusy(bool on);
  // Keeps the panel busy through an operation made of steps that each end their own busy state.
  class BusyHold {
  public:
    explicit BusyHold(Maintenance& m) : m_(m) {
      ++m_.busyHolds_;
      m_.SetBusy(true);
    }
    ~BusyHold() {
      if (--m_.busyHolds_ == 0) m_.SetBusy(false);
    }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

  private:
    Maintenance& m_;
  };
  bool PanelBusy() const { return busy_; }

  // A line of the panel's message field.
  void addMessage(const QString& line) { output_->addMessage(line); }

  // How the operations ask the person; without one every question is cancelled.
  Questions& questions();
  void setQuestions(Questions* questions) { questions_ = questions; }

  // Ends the link when a resync after a reboot fails: the main window's close sequence in
  // the program; the closing commands and the flags alone where no window exists.
  std::function<void()> CloseLink;
  // Asked for a new connection when the module is lost after a DSP update; none: no reconnect.
  DeviceChooser* deviceChooser = nullptr;

  // Uploads that wait for ActivateUpdate, and the checksums the module must confirm (-1: none).
  bool FirmwarePending = false;
  bool EepromPending = false;
  bool FpgaPending = false;
  int FirmwareChecksum = -1;
  int EepromChecksum = -1;
  int FpgaChecksum = -1;
  int LastUploadChecksum = -1;
  bool anyPending() const { return FirmwarePending || EepromPending || FpgaPending; }
  // A script that fails leaves nothing to activate.
  void clearPending();

  t_BoardInfo BoardInfo;
  BoardFields fields;
  // The board queries ("3?", "8204?" ...) the last read got no usable answer to.
  QStringList missingBoardValues;
  // The "New User Name" field: what finalize sends as the owner's name.
  QString newUserName = QStringLiteral("Meridane");
  bool finalizedLamp = false;
  // The waits for the module; the defaults are the module's own times.
  ModuleTimes times;
  // Uploads read each written block back and send a differing one again (off by default).
  bool verifyUploads = false;

private:
  SilentPanelOutput silent_;
  PanelOutput* output_ = &silent_;
  Questions* questions_ = nullptr;
  bool busy_ = false;
  int busyHolds_ = 0;
};

}  // namespace zarvox
