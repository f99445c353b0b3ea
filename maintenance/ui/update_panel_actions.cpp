// What the panel's controls start: each forwards to the maintenance core. A click that
// reaches a control while an operation runs does nothing; the state timer disables them
// too, but only every few hundred milliseconds.
#include "maintenance/board_info.h"
#include "maintenance/maintenance.h"
#include "maintenance/ui/message_field.h"
#include "maintenance/ui/update_panel.h"

#include <QLineEdit>
#include <QPushButton>

namespace zarvox {

void UpdatePanel::connectControls() {
  connect(boardInfoButton, &QPushButton::clicked, this, &UpdatePanel::boardInfoClicked);
  connect(helpButton, &QPushButton::clicked, this, &UpdatePanel::BtnHelpPageClick);
  connect(messageField, &MessageField::saveRequested, this, &UpdatePanel::saveMessages);
  // Finalize sends what the field holds when it is clicked.
  connect(newUserNameField, &QLineEdit::textChanged, this, [this](const QString& name) { m_.newUserName = name; });
}

void UpdatePanel::boardInfoClicked() {
  if (m_.PanelBusy()) return;
  BtnRefreshInfoClick(m_);
}

}  // namespace zarvox
