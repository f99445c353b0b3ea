/*
 * Builds the controls, menus and live marks, wires the exchange, selection, grid, table and link
 * signals to the window's handlers, then places the window and loads the description files. Only a
 * successful load disables Close and starts the repaint timer. A failed load queues an exit with
 * code 1 and leaves the window hidden. The window's top, left and height go through the host's
 * optional integer-setting callbacks: they are read and checked against the screens at
 * construction and written back in the destructor. A close is refused while the open values file
 * may not be dropped, and while a long operation runs it is deferred until the operation has
 * stopped.
 */
#include "editor/ui/main_window.h"

#include "editor/editor_files.h"
#include "editor/ui/cell_editors.h"
#include "editor/ui/jump_panel.h"
#include "shell/ui/lamp.h"
#include "shell/ui/window_place.h"
#include "editor/ui/on_off_panel.h"
#include "editor/ui/param_grid.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/midi_port_management.h"
#include "link/ui/deviceselect.h"
#include "shell/long_operation.h"
#include "shell/named_actions.h"
#include "shell/questions.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

namespace zarvox {
namespace {

// These names are shared by applyRememberedPlace and writePlace; renaming one leaves places stored
// earlier unread.
const QString kTopSetting = QStringLiteral("MainFormTop");
const QString kLeftSetting = QStringLiteral("MainFormLeft");
const QString kHeightSetting = QStringLiteral("MainFormHeight");

// True when the rectangle overlaps any screen's geometry, even by one pixel; with no screens
// listed it is false.
bool onSomeScreen(const QRect& place) {
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->geometry().intersects(place)) return true;
  return false;
}

}  // namespace

// buildControls must come first, since every later connect and call uses the widgets it creates
// (paramGrid, jumpPanel, cellEditors).
MainWindow::MainWindow(MainWindowHost host, QWidget* parent) : QMainWindow(parent), host_(std::move(host)) {
  buildControls();
  buildMenus();
  wireLiveMarks();
  repaintTimer.setInterval(kRepaintMs);

  connectButtons();
  connect(&editor_.exchange, &ValueExchange::editorBusyChanged, this, &MainWindow::SetEditorBusy);
  connect(&editor_.exchange, &ValueExchange::refused, this, [this](const QString& why) { statusBar()->showMessage(why); });
  connect(&editor_.exchange, &ValueExchange::phrActiveChanged, jumpPanel->phrActiveLabel, &QLabel::setText);
  connect(&editor_.exchange, &ValueExchange::vibratoActiveChanged, jumpPanel->vibratoActiveLabel, &QLabel::setText);
  connect(&editor_.selection, &GroupSelection::groupChanged, this, &MainWindow::onGroupChanged);
  connect(paramGrid, &ParamGrid::cellSelected, this, &MainWindow::onCellSelected);
  connect(paramGrid, &ParamGrid::enterPressed, this, &MainWindow::sendTypedValue);
  connect(paramGrid, &ParamGrid::topLeftChanged, cellEditors, &CellEditors::showForSelectedRow);
  connect(&repaintTimer, &QTimer::timeout, this, &MainWindow::onRepaintTimer);
  connect(&editor_.table, &ParamTable::dataChanged, this, &MainWindow::unmarkChangedValue);
  connect(&editor_.exchange, &ValueExchange::editRefused, this, &MainWindow::tellRefusedEdit);
  connect(&linkEvents(), &LinkEvents::linkLost, this, &MainWindow::followLink);
  connect(&linkEvents(), &LinkEvents::linkRestored, this, &MainWindow::followLink);

  // The place is applied before loadEditorFiles shows the window, so it appears where it was left
  // rather than jumping there.
  applyRememberedPlace();
  loaded_ = loadEditorFiles();
  showValuesSource();
  // After a failed load the timer stays stopped and Close keeps its state, since the window only
  // waits for the queued exit.
  if (loaded_) {
    closeButton->setEnabled(false);
    repaintTimer.start();
  }
  UpdateLinkButtons();
}

// namedActions_ is set only by registerNamedActions; clearing both groups takes out the actions
// that capture this window.
MainWindow::~MainWindow() {
  writePlace();
  if (namedActions_) {
    namedActions_->clear(NamedActions::MainBitmapButtons);
    namedActions_->clear(NamedActions::MainPlainButtons);
  }
}

void MainWindow::applyRememberedPlace() {
  // Without a settings reader the window keeps the design place from buildControls and is only
  // fitted onto a screen.
  if (!host_.readIntSetting) return fitOnScreen(*this);
  const auto top = host_.readIntSetting(kTopSetting);
  const auto left = host_.readIntSetting(kLeftSetting);
  const auto height = host_.readIntSetting(kHeightSetting);
  // Missing values fall back to the design place per coordinate: a stored left of 50 with no top
  // gives (50, 180), and designPlace stays false because one coordinate was stored.
  QPoint place(left.value_or(kDesignPlace.x()), top.value_or(kDesignPlace.y()));
  // The width is never stored and stays as built; the height never drops below minimumHeight, so a
  // small stored height cannot squeeze the controls.
  const int h = std::max(height.value_or(kDesignSize.height()), minimumHeight());
  bool designPlace = !top && !left;
  // A place on a screen that is gone would leave the window where nobody can reach it.
  if (!onSomeScreen(QRect(place, QSize(width(), h)))) {
    place = kDesignPlace;
    designPlace = true;
  }
  move(place);
  resize(width(), h);
  // The design place suits a large screen; on a smaller one the window comes onto it.
  if (designPlace) fitOnScreen(*this);
}

void MainWindow::writePlace() {
  if (!host_.writeIntSetting) return;
  host_.writeIntSetting(kTopSetting, y());
  host_.writeIntSetting(kLeftSetting, x());
  host_.writeIntSetting(kHeightSetting, height());
}

// On failure it stops the repaint timer, shows the message without a warning icon, queues the exit
// and returns false without showing the window.
bool MainWindow::loadEditorFiles() {
  if (!LoadEditorFiles(host_.editorFilesFolder, editor_)) {
    repaintTimer.stop();
    message(kEditorFilesMissingMessage, false);
    // The loop ends as soon as it runs; windows created after this one still come up first.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    return false;
  }
  show();
  // This is the same dark colour the lamp is built with, so a reload starts from the unlinked
  // look.
  linkLamp->setColour(0x003000);
  cellEditors->fillAssignLists();
  cellEditors->onOffPanel->ShowOnOff(false);
  cellEditors->hideAll();
  // onGroupChanged is then called directly to bring the labels and group up to the selected row.
  paramGrid->setCursorQuietly(editor_.selection.SelectedRow(), ParamGrid::kValueColumn);
  onGroupChanged();
  return true;
}

// Changes collected by the table cost one viewport update per tick rather than one per value; the
// values source is refreshed on every tick as well.
void MainWindow::onRepaintTimer() {
  if (editor_.table.flushRepaint()) paramGrid->viewport()->update();
  showValuesSource();
}

void MainWindow::showHelp() {
  if (host_.showHelpFile)
    host_.showHelpFile(QDir(host_.editorFilesFolder).filePath(QStringLiteral("help_editor.txt")), QStringLiteral("Editor Help"));
}

// Without a questions host every text is logged, and one that is not a warning is logged as an
// error.
void MainWindow::message(const QString& text, bool warning) {
  if (host_.questions)
    host_.questions->message(text, warning ? BoxIcon::Warning : BoxIcon::None);
  else
    LogLine((warning ? QStringLiteral("### WARNING: ") : QStringLiteral("### ERROR: ")) + text);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!mayDropDocument()) return event->ignore();
  // A running operation defers the close: the event is ignored, and close() is called again once
  // the operation has ended and the user agreed to stop it.
  if (LongOperation::running()) {
    // Closed once the operation has stopped, which closes the link with the program.
    event->ignore();
    return afterStoppingOperation([this] { close(); });
  }
  repaintTimer.stop();
  CloseMidiPorts();
  event->accept();
}

// Created on first use, with this window as parent, and kept for later connects.
Tdeviceselectbox& MainWindow::deviceDialog() {
  if (!deviceDialog_) deviceDialog_ = std::make_unique<Tdeviceselectbox>(this);
  return *deviceDialog_;
}

// "Update/Finalize Panel" is left out: a script never reaches it, its caption holds UPDATE.
QPushButton* MainWindow::buttonByCaption(const QString& caption) const {
  // The caption must match the button's text exactly; these buttons are searched in this order.
  for (QPushButton* b : {connectButton, closeButton, getAllButton, getGroupButton, setGroupButton, logWindowButton, helpButton,
                         storeGroupButton, saveValuesButton, compareValuesButton, sendValuesButton})
    if (b->text() == caption) return b;
  return nullptr;
}

}  // namespace zarvox
