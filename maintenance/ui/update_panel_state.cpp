// The state timer: which of the panel's controls can be used, from the link, the busy
// state and the uploads that wait for activation.
#include "shell/ui/lamp.h"
#include "link/base/link_state.h"
#include "maintenance/maintenance.h"
#include "maintenance/ui/update_panel.h"
#include "shell/long_operation.h"
#include "shell/ui/readable_colour.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace zarvox {

QList<QWidget*> UpdatePanel::operationButtons() const {
  return {boardInfoButton,     helpButton,         finalizeButton,      rebootButton,    reinitButton,
          executeScriptButton, backupVoicesButton, restoreVoicesButton, cancelDspButton, sendZudiRizaButton};
}

QList<QWidget*> UpdatePanel::listsAndBackupButtons() const {
  return {updateMenu, sdCardMenu, backupPresetsButton, restorePresetsButton, backupVoicesButton, restoreVoicesButton};
}

void UpdatePanel::updateControlStates() {
  const LinkState& link = linkState();
  showCancelButton();
  colourBusyLamp(m_.PanelBusy());
  // "Save EEPROM (BIN)" is never switched: it stays usable, also without a link.
  const QList<QWidget*> menus = listsAndBackupButtons();
  if (m_.PanelBusy()) {
    // The Finalize button tells whether the controls are still in an enabled state.
    if (finalizeButton->isEnabled()) {
      for (QWidget* w : operationButtons()) w->setEnabled(false);
      helpButton->setEnabled(true);
      for (QWidget* w : menus) w->setEnabled(false);
    }
    activatePendingLabel->hide();
  } else {
    // Only a change of state switches: a control an operation set meanwhile keeps its state.
    if (finalizeButton->isEnabled() != link.Connected) {
      for (QWidget* w : operationButtons()) w->setEnabled(link.Connected);
      helpButton->setEnabled(true);
      for (QWidget* w : menus) w->setEnabled(link.Connected);
    }
    cancelDspButton->setEnabled(link.FtdiOpen);
    sendZudiRizaButton->setEnabled(link.FtdiOpen);
    showFinalizeLook(m_.FirmwarePending || m_.EepromPending || m_.FpgaPending);
  }
  useShadowCheckBox->setEnabled(m_.BoardInfo.HasShadowMem);
}

void UpdatePanel::showCancelButton() {
  const bool operation = LongOperation::running();
  if (cancelOperationButton->isVisibleTo(this) == operation) return;
  cancelOperationButton->setVisible(operation);
  cancelOperationButton->setEnabled(operation);
}

void UpdatePanel::showFinalizeLook(bool pending) {
  activatePendingLabel->setVisible(pending);
  finalizeButton->setText(pending ? QStringLiteral("Activate") : QStringLiteral("Finalize"));
  finalizeButton->setAccessibleName(finalizeButton->text());
  const QColor colour = QColor::fromRgb(pending ? kActivateColour : kFinalizeColour);
  if (finalizeButton->palette().color(QPalette::Active, QPalette::ButtonText) == colour) return;
  // Greyed out while disabled, like every other caption; on a dark theme the red or orange
  // gets a ground it reads on.
  setFixedTextColour(finalizeButton, colour, QPalette::ButtonText);
}

}  // namespace zarvox
