#pragma once

#include "editor/param_editor.h"
#include "editor/ui/main_window_host.h"
#include "editor/values_document.h"

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace zarvox {

class CellEditors;
class FindBar;
class JumpPanel;
class Lamp;
class LiveMarks;
class NamedActions;
class ParamGrid;
class ParamGridDelegate;
class Tdeviceselectbox;
struct FileQuestion;
enum class BoxIcon;

// The main window: the parameter editor with its grid, labels and jump buttons, the link
// controls and lamps. Closing it ends the program.
class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  static constexpr int kRepaintMs = 250;
  static constexpr QPoint kDesignPlace{229, 180};  // left, top
  static constexpr QSize kDesignSize{1200, 780};
  static constexpr double kFirstValidFirmware = 5.503;

  // Loads the description files from host.editorFilesFolder and shows itself. When a file
  // is missing it shows the message, stays hidden, and the event loop ends with code 1 as
  // soon as it runs.
  explicit MainWindow(MainWindowHost host, QWidget* parent = nullptr);
  // Writes the window's place.
  ~MainWindow() override;

  bool editorFilesLoaded() const { return loaded_; }
  ParamEditor& paramEditor() { return editor_; }

  // The connect sequence: device question, then board information and every value.
  void ConnectAndLoad(ConnectOrigin origin);
  // The close sequence, also run when a rebooted module cannot be verified.
  void CloseLink();
  // "Get All Values", "Get Group" and "Set Group" follow the link (selecting a header row
  // turns the two group buttons off again).
  void UpdateLinkButtons();
  // Lights or darkens the busy lamp and lets pending events run so that it shows at once.
  void SetEditorBusy(bool on);

  // Selects a row as a click on its value cell does (labels, group, editor); false when the
  // row cannot be selected. For scripts that render the window.
  bool selectRow(int row);
  // The first row of a parameter with this editor, or -1.
  int firstRowWithEditor(t_edit_type type) const;
  // The device dialog the connect shows when the host brings no chooser of its own.
  Tdeviceselectbox& deviceDialog();
  // The window's own buttons by caption ("Connect", "Get All Values" ...), as a
  // configuration script presses them; null for an unknown caption.
  QPushButton* buttonByCaption(const QString& caption) const;
  // Registers every button of the window with its action under its caption, in the
  // groups a script searches (disabled buttons too); the window takes them out again
  // when it goes.
  void registerNamedActions(NamedActions& actions);

  // Values files (main_window_snapshots.cpp). Each asks for the file, reads every value
  // from the module first, and gives false when it did not fully succeed (cancelled,
  // no link, a bad file, values that did not arrive, a refused value).
  bool saveValues();
  // Marks the rows whose value differs from the file and tells how many.
  bool compareWithFile();
  // Sends only the values that differ from the file, after a question; No counts as failure.
  // Without a link, saving and comparing work on an open values file instead of the module.
  bool sendValuesFromFile();

  // A values file edited without a module (main_window_offline.cpp). Opening needs no link
  // and asks before unsaved changes go; sending edited values reads the module and sends
  // what differs from the file, after the same question.
  bool openValuesFile();
  bool sendEditedValues();
  const ValuesDocument& valuesDocument() const { return document_; }
  // Undo and redo of the user's value edits (main_window_menus.cpp); false when there was
  // nothing to take or a value was not answered.
  bool undoEdit();
  bool redoEdit();

  // Controls
  QPushButton* connectButton;
  QPushButton* closeButton;
  Lamp* linkLamp;
  Lamp* busyLamp;
  QPushButton* getAllButton;
  QPushButton* getGroupButton;
  QPushButton* setGroupButton;
  QPushButton* logWindowButton;
  QPushButton* helpButton;
  QPushButton* updatePanelButton;
  QPushButton* saveValuesButton;
  QPushButton* compareValuesButton;
  QPushButton* sendValuesButton;
  QLabel* paramNumberLabel;
  QLabel* paramNameLabel;
  QLabel* storeHelpLabel;
  QLabel* helpTextLabel;
  QGroupBox* storeGroupBox;
  QLabel* groupRangeLabel;
  QPushButton* storeGroupButton;
  ParamGrid* paramGrid;
  ParamGridDelegate* gridDelegate;
  CellEditors* cellEditors;
  JumpPanel* jumpPanel;
  FindBar* findBar;
  QTimer repaintTimer;
  // Status bar fields: where the values shown come from, and the link with the module's
  // firmware and owner ("not connected", "link lost").
  QLabel* valuesSourceLabel;
  QLabel* linkStatusLabel;
  QAction* openValuesAction;
  QAction* sendEditedAction;
  QAction* undoAction;
  QAction* redoAction;
  // "Follow module": the grid selects the row the module changed last (setting "FollowModule").
  QCheckBox* followModuleBox;
  // Values the module sent on its own, marked in the grid until they fade.
  LiveMarks* liveMarks;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  // main_window_layout.cpp
  void buildControls();
  QWidget* buildLinkBar();
  QWidget* buildParamLabels();
  QWidget* buildValuesFileButtons(QWidget* parent);

  // main_window_keys.cpp: the Tab order and the shortcuts.
  void setUpKeyboard();

  // main_window_actions.cpp
  struct ButtonAction;
  QList<ButtonAction> buttonActions();
  void connectButtons();

  // main_window.cpp
  void applyRememberedPlace();
  void writePlace();
  bool loadEditorFiles();
  void onRepaintTimer();
  void showHelp();
  void message(const QString& text, bool warning);

  // main_window_selection.cpp
  void onCellSelected(int column, int row);
  void onGroupChanged();
  void ShowParamLabel();
  void sendTypedValue();
  void jumpTo(QPushButton* button);
  void setStoreCaptionColour(QRgb colour);

  // main_window_link.cpp
  bool firmwareTooOld();
  void onConnectClicked();
  // A click that would end the link under a running long operation asks first; answered
  // Yes, the operation stops at its next boundary and `action` runs once it has ended.
  void afterStoppingOperation(std::function<void()> action);
  void showLinkLamp();
  // The lamp and the link buttons from the link state, when the link changed without us.
  void followLink();
  // A value not sent for want of a link: one box at a time, the editor back on the row's value.
  void tellRefusedEdit(const QString& text);
  // Live values: marked, and followed when "Follow module" is ticked. Nothing is sent.
  QCheckBox* buildFollowBox(QWidget* parent);
  void wireLiveMarks();
  void followModule(int row);

  // main_window_status.cpp
  void buildStatusFields();
  void showValuesSource();
  void showLinkStatus();
  void onLinkLost();

  // main_window_snapshots.cpp
  std::optional<SnapshotComparison> compareChosenFile(const QString& title, QString& path);
  bool readModuleValues(const QString& what);
  void markDifferences(const SnapshotComparison& comparison);
  void unmarkChangedValue(const QModelIndex& topLeft, const QModelIndex& bottomRight);
  void tell(const QString& text, BoxIcon icon);
  void logAndMark(const SnapshotComparison& comparison);
  bool sendDifferences(const QList<ValueDifference>& differences, const QString& name, const QString& caption);
  static FileQuestion valuesFileQuestion(const QString& title, const QString& folder);

  // main_window_menus.cpp
  void buildMenus();
  void showHistory();
  void onValueEdited(int row, int32_t before, int32_t after);
  bool applyStep(const EditStep& step, bool back);

  // main_window_offline.cpp
  bool editingFileOffline() const;
  bool saveDocument(bool askPath);
  // True when the open file has no unsaved changes or the person let them go (or saved).
  bool mayDropDocument();
  // The grid shows a module's values again: the file's edits and steps stay behind.
  void moduleValuesShown();
  QString documentStatus() const;

  MainWindowHost host_;
  ParamEditor editor_;
  std::unique_ptr<Tdeviceselectbox> deviceDialog_;
  bool loaded_ = false;
  bool tellingRefusal_ = false;
  bool linkLost_ = false;
  double firmwareVersion_ = -1;
  QString moduleOwner_;
  NamedActions* namedActions_ = nullptr;
  ValuesDocument document_;
};

}  // namespace zarvox
