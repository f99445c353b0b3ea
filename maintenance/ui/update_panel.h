#pragma once

#include "maintenance/panel_output.h"
#include "maintenance/ui/progress_rate.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QTimer>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zarvox {

class Lamp;
class Maintenance;
class MessageField;
class NamedActions;
class Questions;
class ScriptRunner;

// The update/maintenance panel: a view over the maintenance core. It shows what the
// operations report (it is their PanelOutput while it lives), forwards its buttons to
// them, and its state timer keeps a second operation from starting while one runs.
// Closing it only hides it; its destruction writes its place and the DSP updater's path.
class UpdatePanel : public QMainWindow, public PanelOutput {
  Q_OBJECT
public:
  static constexpr int kStateTimerMs = 350;
  static constexpr QPoint kDesignPlace{514, 300};  // left, top
  // The content of the design's 560-pixel-wide frame; the width is fixed, the height grows.
  static constexpr QSize kDesignSize{544, 521};
  // The firmware menu alone writes sixteen lines: on first start the panel opens tall
  // enough to show this many.
  static constexpr int kFirstStartMessageLines = 12;

  static constexpr QRgb kBusyLampOn = 0xFF1000;
  static constexpr QRgb kBusyTextOn = 0xFFFFFF;
  static constexpr QRgb kBusyLampOff = 0x200000;
  static constexpr QRgb kBusyTextOff = 0x202020;
  static constexpr QRgb kFinalizedOn = 0x00FF00;
  static constexpr QRgb kFinalizedOff = 0x003000;
  static constexpr QRgb kActivateColour = 0xFF0000;
  static constexpr QRgb kFinalizeColour = 0xFF8020;

  // Attaches itself as the output of `maintenance` until it is destroyed. Without
  // `questions` it asks with message boxes over itself. Reads its settings (FormCreate).
  explicit UpdatePanel(Maintenance& maintenance, Questions* questions = nullptr, QWidget* parent = nullptr);
  // Writes its settings (FormDestroy) and detaches from the maintenance core.
  ~UpdatePanel() override;

  // Shows the help viewer, then the file with the title (ShowHelpFile); set by the program.
  std::function<void(const QString& path, const QString& title)> showHelp;
  // The main window's connect sequence, for a script's "CONNECT"; set by the program.
  std::function<void()> connectAndLoad;

  // Registers the panel's bitmap buttons by caption in `actions` (the registry the main
  // window fills too), and runs scripts against it. Until then the panel keeps one of its
  // own with only its buttons. The panel takes its buttons out again when it goes.
  void useNamedActions(NamedActions& actions);
  NamedActions& namedActions() { return *actions_; }

  // "Execute INI": a script chosen in the open dialog runs with the panel's lines; false
  // when the dialog was cancelled or the run did not fully succeed.
  bool BtnExecuteScriptClick();
  // Runs a configuration script with the panel's check box and connect sequence.
  bool runScriptFile(const QString& path);

  // PanelOutput
  void addMessage(const QString& line) override;
  void clearMessages() override;
  void showBusy(bool busy) override;
  void setProgressMaximum(int maximum) override;
  void setProgress(int position) override;
  void showBoardFields(const BoardFields& fields) override;
  void showFinalized(bool finalized) override;
  void showNewUserName(const QString& name) override;

  // Timer1Timer: the controls' states from the link, the busy state and pending uploads.
  void updateControlStates();
  // The message field into a file the person chooses; false when cancelled or not written.
  bool saveMessages();

  // Controls, named for what they are.
  QPushButton* boardInfoButton;
  QPushButton* helpButton;
  QLineEdit* currentUserNameField;
  QLineEdit* newUserNameField;
  QLineEdit* serialNumberField;
  QLineEdit* fpgaVersionField;
  QLineEdit* firmwareVersionField;
  QLineEdit* scanVersionField;
  QLineEdit* dspVersionField;
  MessageField* messageField;
  QProgressBar* transferProgress;
  Lamp* busyLamp;
  Lamp* finalizedLamp;
  QLabel* activatePendingLabel;
  QComboBox* updateMenu;
  QComboBox* sdCardMenu;
  QPushButton* finalizeButton;
  QPushButton* rebootButton;
  QPushButton* reinitButton;
  QPushButton* executeScriptButton;
  QLineEdit* lastPresetField;
  QPushButton* backupPresetsButton;
  QPushButton* restorePresetsButton;
  QPushButton* backupVoicesButton;
  QPushButton* restoreVoicesButton;
  QPushButton* saveEepromButton;
  QCheckBox* useShadowCheckBox;
  QPushButton* cancelDspButton;
  QPushButton* sendZudiRizaButton;
  QLabel* transferRateLabel;
  // Shown while a long operation runs: stops it at its next block or line boundary.
  QPushButton* cancelOperationButton;
  QTimer stateTimer;

protected:
  // While an operation runs, asks first; answered Yes, it stops and the panel then hides.
  void closeEvent(QCloseEvent* event) override;

private:
  void buildControls();
  QWidget* buildBoardInfo();
  QWidget* buildUpdating();
  QWidget* buildLowerArea();
  void connectControls();
  void connectScriptAndBackupButtons();
  void registerNamedActions();
  void prepareRunner(ScriptRunner& runner) const;
  bool restoreVoices();
  void FormCreate();
  int heightShowingMessageLines(int lines);
  void FormDestroy();
  void BtnHelpPageClick();
  void updateMenuChosen(int line);
  void sdCardMenuChosen(int line);
  void colourBusyLamp(bool busy);
  void showFinalizeLook(bool pending);
  void showCancelButton();
  // The bitmap buttons the state pass switches together ("Help" among them).
  QList<QWidget*> operationButtons() const;
  // The drop-down lists and the preset and voice buttons, switched with the bitmap buttons.
  QList<QWidget*> listsAndBackupButtons() const;

  Maintenance& m_;
  Questions* questions_;
  std::unique_ptr<Questions> ownQuestions_;
  std::unique_ptr<Questions> rememberingQuestions_;
  NamedActions* actions_ = nullptr;
  std::unique_ptr<NamedActions> ownActions_;
  ProgressRate rate_;
  QElapsedTimer clock_;
  qint64 lastRateShownMs_ = -1;
};

}  // namespace zarvox
