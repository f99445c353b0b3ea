// "Execute INI", the backup and restore buttons, and the panel's buttons as a script
// presses them by caption.
#include "maintenance/board_info.h"
#include "maintenance/dsp_update.h"
#include "maintenance/eeprom_backup.h"
#include "maintenance/finalize.h"
#include "maintenance/maintenance.h"
#include "shell/named_actions.h"
#include "maintenance/preset_backup.h"
#include "maintenance/reinit_reboot.h"
#include "maintenance/script_runner.h"
#include "maintenance/ui/update_panel.h"
#include "maintenance/voice_backup.h"
#include "maintenance/zudiriza.h"
#include "shell/folders.h"
#include "shell/questions.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace zarvox {
namespace {

// The panel's open dialog with its INI type chosen.
const QString kScriptFilter = QStringLiteral("INI (*.INI *.ini);;DAT (*.DAT *.dat);;BIN (*.BIN *.bin);;EXE (*.EXE *.exe)");

}  // namespace

void UpdatePanel::connectScriptAndBackupButtons() {
  // A click while an operation runs (a double click, or one that came before the state
  // timer's pass) starts nothing: two operations would mix their commands on the link.
  const auto whenIdle = [this](QPushButton* button, std::function<void()> operation) {
    connect(button, &QPushButton::clicked, this, [this, operation] {
      if (!m_.PanelBusy()) operation();
    });
  };
  whenIdle(executeScriptButton, [this] { BtnExecuteScriptClick(); });
  whenIdle(backupPresetsButton, [this] { BtnSavePresetsClick(m_, lastPresetField->text()); });
  whenIdle(restorePresetsButton, [this] { BtnRestorePresetsClick(m_); });
  whenIdle(backupVoicesButton, [this] { BtnSaveVoicesClick(m_); });
  whenIdle(restoreVoicesButton, [this] { restoreVoices(); });
  // Stays enabled while busy, so a click can come in the middle of another operation.
  connect(saveEepromButton, &QPushButton::clicked, this, [this] {
    if (m_.PanelBusy())
      statusBar()->showMessage(QStringLiteral("Busy: the EEPROM can be saved once the running operation has ended."), 4000);
    else
      BtnGetSaveEEPROMblockClick(m_);
  });
}

bool UpdatePanel::BtnExecuteScriptClick() {
  const QString path =
      questions_->openFile({QStringLiteral("Open INI Script:"), folders().ScriptsFolder, kScriptFilter, QStringLiteral("*.ini")});
  return !path.isEmpty() && runScriptFile(path);
}

bool UpdatePanel::runScriptFile(const QString& path) {
  // A runner per run: a script may press "Execute INI" and run another one inside it.
  ScriptRunner runner(m_, *actions_);
  prepareRunner(runner);
  return runner.RunScriptFile(path).ok();
}

void UpdatePanel::prepareRunner(ScriptRunner& runner) const {
  runner.setUseShadowDf(useShadowCheckBox->isChecked());
  if (connectAndLoad) runner.setConnectAndLoad(connectAndLoad);
}

bool UpdatePanel::restoreVoices() {
  ScriptRunner runner(m_, *actions_);
  prepareRunner(runner);
  return BtnRestoreVoicesClick(m_, runner);
}

void UpdatePanel::useNamedActions(NamedActions& actions) {
  actions_->clear(NamedActions::PanelBitmapButtons);
  actions_ = &actions;
  registerNamedActions();
}

void UpdatePanel::registerNamedActions() {
  // A pressed button runs at once, also while disabled or busy. Its operation ends by
  // clearing the busy state; the script that pressed it still runs, so it stays busy.
  const auto pressed = [this](std::function<bool()> operation) {
    return [this, operation] {
      const bool wasBusy = m_.PanelBusy();
      const bool ok = operation();
      if (wasBusy && !m_.PanelBusy()) m_.SetBusy(true);
      return ok;
    };
  };
  const auto core = [this](bool (*operation)(Maintenance&)) { return [this, operation] { return operation(m_); }; };
  // "Finalize" is found under the caption it shows: while uploads wait it reads
  // "Activate", which a script's ACTIVATE command never reaches, so it is not found then.
  actions_->add(
      NamedActions::PanelBitmapButtons, [this] { return FinalizeCaption(m_); }, pressed(core(BtnFinalizeClick)));
  const std::pair<QPushButton*, std::function<bool()>> buttons[] = {
      {boardInfoButton, core(BtnRefreshInfoClick)},
      {helpButton, [this] { return BtnHelpPageClick(), true; }},
      {reinitButton, core(BtnReInitClick)},
      {rebootButton, core(BtnRebootClick)},
      {executeScriptButton, [this] { return BtnExecuteScriptClick(); }},
      {backupVoicesButton, core(BtnSaveVoicesClick)},
      {restoreVoicesButton, [this] { return restoreVoices(); }},
      {sendZudiRizaButton, core(BtnSendCoreClick)},
      {cancelDspButton, core(BtnCancelDFUClick)},
  };
  for (const auto& [button, operation] : buttons)
    actions_->add(NamedActions::PanelBitmapButtons, button->accessibleName(), pressed(operation));
}

}  // namespace zarvox
