// Connecting to the module and closing the link; the link buttons and the lamps.
#include "link/link_session.h"
#include "shell/ui/lamp.h"
#include "editor/ui/main_window.h"
#include "link/command_layer.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/ui/deviceselect.h"
#include "editor/ui/cell_editors.h"
#include "editor/ui/live_marks.h"
#include "editor/ui/param_grid.h"
#include "editor/ui/param_grid_delegate.h"
#include "shell/ui/hinted_controls.h"

#include <QCheckBox>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace zarvox {
namespace {

// Lamp colours: the link lamp is dark green without a link and bright green with one; the busy
// lamp is bright red while busy and dim red when idle.
constexpr QRgb kLinkDark = 0x003000;
constexpr QRgb kLinkLit = 0x00FF00;
constexpr QRgb kBusyOn = 0xFF1000;
constexpr QRgb kBusyOff = 0x200000;
// Settings key for the follow box; wireLiveMarks reads it, and the box's toggled handler writes it
// as 1 or 0.
const QString kFollowSetting = QStringLiteral("FollowModule");

}  // namespace

// The busy lamp is lit first and put out last, around the whole connect and first read. The origin
// only decides what opens on failure or old firmware: the log window for the connect button, the
// update panel otherwise.
void MainWindow::ConnectAndLoad(ConnectOrigin origin) {
  SetEditorBusy(true);
  ClearLog();
  // The host's chooser is used when it supplies one; otherwise the window's own device dialog is
  // used.
  DeviceChooser& chooser = host_.deviceChooser ? *host_.deviceChooser : static_cast<DeviceChooser&>(deviceDialog());
  auto& s = linkState();
  s.Connected = ConnectDevice(chooser);
  // The lost flag, firmware and owner are reset before the first status update, so no detail of an
  // earlier module shows; a version of -1 leaves the firmware out of showLinkStatus, which shows
  // it only when it is 0 or more.
  linkLost_ = false;
  firmwareVersion_ = -1;
  moduleOwner_.clear();
  showLinkLamp();
  showLinkStatus();

  // The grid keeps repainting after a failed connect, so the selection still shows.
  connectButton->setEnabled(!s.Connected);
  closeButton->setEnabled(s.Connected);
  UpdateLinkButtons();

  if (s.Connected) {
    // A values file shown offline gives way to the module's values here, and its history steps are
    // dropped.
    moduleValuesShown();
    SendCmdDefault(QStringLiteral("9903=0"));
    // firmwareTooOld also stores the firmware version and owner that the second showLinkStatus
    // call below shows.
    if (firmwareTooOld()) {
      if (origin == ConnectOrigin::ConnectButton) {
        if (host_.showLogWindow) host_.showLogWindow();
        message(QStringLiteral(
                    "WARNING: Firmware deprecated, params invalid. Table not loaded. Please run Zarvox.5 Updater application."),
                true);
      } else if (host_.showUpdatePanel) {
        host_.showUpdatePanel();
      }
      LogLine(QStringLiteral("### WARNING: Firmware deprecated, params invalid."));
      LogLine(QStringLiteral("### Please run Zarvox.5 Updater application."));
    } else {
      (void)editor_.exchange.ReceiveAllValues();
    }
  } else if (origin == ConnectOrigin::ConnectButton && host_.showLogWindow) {
    host_.showLogWindow();
  }
  // Shown again, so the firmware and owner read since the first call appear.
  showLinkStatus();
  SetEditorBusy(false);
}

// Besides answering, it stores the version and the trimmed owner for the status bar. A host with
// no version reader gives -1, which is compared like any other version.
bool MainWindow::firmwareTooOld() {
  const double version = host_.readFirmwareVersion ? host_.readFirmwareVersion() : -1.0;
  firmwareVersion_ = version;
  moduleOwner_ = host_.moduleOwner ? host_.moduleOwner().trimmed() : QString();
  return version < kFirstValidFirmware;
}

// Without a link only the colour changes and the caption is left as it was. If both FTDI and MIDI
// are open, the MIDI caption wins because it is set last.
void MainWindow::showLinkLamp() {
  const auto& s = linkState();
  if (!s.Connected) return linkLamp->setColour(kLinkDark);
  linkLamp->setColour(kLinkLit);
  if (s.FtdiOpen) linkLamp->setCaption(QStringLiteral("FTDI"));
  if (s.MidiOpen) linkLamp->setCaption(QStringLiteral("MIDI"));
}

// linkLost_ is cleared so the status reads "not connected" rather than "link lost".
void MainWindow::CloseLink() {
  closeModuleLink();
  linkLost_ = false;
  showLinkStatus();
  linkLamp->setColour(kLinkDark);
  connectButton->setEnabled(true);
  closeButton->setEnabled(false);
  UpdateLinkButtons();
}

// Brings the lamp and buttons in line with the current link state without connecting.
// onGroupChanged runs last because it may turn off the group buttons that UpdateLinkButtons turned
// on.
void MainWindow::followLink() {
  const bool connected = linkState().Connected;
  showLinkLamp();
  connectButton->setEnabled(!connected);
  closeButton->setEnabled(connected);
  UpdateLinkButtons();
  // The store caption's colour and the group buttons follow the link too.
  onGroupChanged();
}

// The editors are shown again for the selected row first, so they no longer hold the refused
// entry. A refusal reported while message() is still running shows no second message.
void MainWindow::tellRefusedEdit(const QString& text) {
  cellEditors->showForSelectedRow();
  if (tellingRefusal_) return;
  tellingRefusal_ = true;
  message(text, true);
  tellingRefusal_ = false;
}

// The group buttons come on with the link even over a header row (a connect to old
// firmware leaves row 1 selected); selecting a header row turns them off again.
QCheckBox* MainWindow::buildFollowBox(QWidget* parent) {
  // Only created here; wireLiveMarks restores its checked state and must run after this.
  followModuleBox = new QCheckBox(QStringLiteral("Follow module"), parent);
  followModuleBox->setObjectName(QStringLiteral("followModuleBox"));
  followModuleBox->setAccessibleName(followModuleBox->text());
  setHint(followModuleBox,
          QStringLiteral("Select the row whose value was changed last on Zarvox.5 itself (a knob turned on the organ)"));
  return followModuleBox;
}

// Needs paramGrid, gridDelegate and followModuleBox to exist. Values the exchange receives on its
// own are marked, and each change of the latest mark hands its row to followModule.
void MainWindow::wireLiveMarks() {
  liveMarks = new LiveMarks(*paramGrid, this);
  gridDelegate->setLiveMarks(liveMarks);
  connect(&editor_.exchange, &ValueExchange::receivedOnItsOwn, liveMarks, &LiveMarks::mark);
  connect(liveMarks, &LiveMarks::latestChanged, this, &MainWindow::followModule);
  // A host without a settings reader, or a missing setting, leaves the box unchecked.
  followModuleBox->setChecked(host_.readIntSetting && host_.readIntSetting(kFollowSetting).value_or(0) != 0);
  connect(followModuleBox, &QCheckBox::toggled, this, [this](bool on) {
    if (host_.writeIntSetting) host_.writeIntSetting(kFollowSetting, on ? 1 : 0);
  });
}

// Does nothing unless the box is checked, or while a line edit inside the grid has the focus, or
// while any mouse button is held.
void MainWindow::followModule(int row) {
  if (!followModuleBox->isChecked()) return;
  // Moving the selection under a typing user or a dragged track bar would hand their edit
  // to another row.
  const auto* typing = qobject_cast<const QLineEdit*>(QApplication::focusWidget());
  if ((typing && paramGrid->isAncestorOf(typing)) || QGuiApplication::mouseButtons() != Qt::NoButton) return;
  selectRow(row);
}

// Enables by link state alone; onGroupChanged switches the group buttons off again when no group
// is selected.
void MainWindow::UpdateLinkButtons() {
  const bool connected = linkState().Connected;
  getAllButton->setEnabled(connected);
  getGroupButton->setEnabled(connected);
  setGroupButton->setEnabled(connected);
}

// The repaint and processEvents make the colour show at once, even when the caller then blocks on
// a long exchange with the module.
void MainWindow::SetEditorBusy(bool on) {
  busyLamp->setColour(on ? kBusyOn : kBusyOff);
  busyLamp->repaint();
  QCoreApplication::processEvents();
}

}  // namespace zarvox
