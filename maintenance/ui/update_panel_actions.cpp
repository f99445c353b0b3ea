// What the panel's controls start: each forwards to the maintenance core. A click that
// reaches a control while an operation runs does nothing; the state timer disables them
// too, but only every few hundred milliseconds.
#include "maintenance/board_info.h"
#include "maintenance/dsp_update.h"
#include "maintenance/finalize.h"
#include "maintenance/maintenance.h"
#include "maintenance/reinit_reboot.h"
#include "maintenance/sd_card_update.h"
#include "maintenance/ui/message_field.h"
#include "maintenance/ui/update_panel.h"
#include "maintenance/update_menu.h"
#include "maintenance/zudiriza.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace zarvox {

void UpdatePanel::connectControls() {
  const auto runWhenIdle = [this](QPushButton* button, bool (*operation)(Maintenance&)) {
    connect(button, &QPushButton::clicked, this, [this, operation] {
      if (!m_.PanelBusy()) operation(m_);
    });
  };
  runWhenIdle(boardInfoButton, BtnRefreshInfoClick);
  runWhenIdle(reinitButton, BtnReInitClick);
  runWhenIdle(rebootButton, BtnRebootClick);
  runWhenIdle(finalizeButton, BtnFinalizeClick);
  runWhenIdle(sendZudiRizaButton, BtnSendCoreClick);
  runWhenIdle(cancelDspButton, BtnCancelDFUClick);
  connect(updateMenu, &QComboBox::activated, this, &UpdatePanel::updateMenuChosen);
  connect(sdCardMenu, &QComboBox::activated, this, &UpdatePanel::sdCardMenuChosen);
  connect(helpButton, &QPushButton::clicked, this, &UpdatePanel::BtnHelpPageClick);
  connect(messageField, &MessageField::saveRequested, this, &UpdatePanel::saveMessages);
  // Finalize sends what the field holds when it is clicked.
  connect(newUserNameField, &QLineEdit::textChanged, this, [this](const QString& name) { m_.newUserName = name; });
}

// Line 0 is the menu's title: choosing it again is no change and starts nothing.
void UpdatePanel::updateMenuChosen(int line) {
  if (line > 0 && !m_.PanelBusy()) ComboBoxUpdateChange(m_, line, useShadowCheckBox->isChecked());
  updateMenu->setCurrentIndex(0);
}

void UpdatePanel::sdCardMenuChosen(int line) {
  if (line > 0 && !m_.PanelBusy()) ComboBoxSDcardUpdateChange(m_, line);
  sdCardMenu->setCurrentIndex(0);
}

}  // namespace zarvox
