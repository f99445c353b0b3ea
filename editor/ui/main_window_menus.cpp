// The menu bar: the values files and undo/redo of the user's value edits.
#include "editor/ui/cell_editors.h"
#include "editor/ui/main_window.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "shell/questions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>

namespace zarvox {
namespace {

// Time in milliseconds that status bar messages stay shown.
constexpr int kStatusMs = 10000;

// A parameter name may hold '&', which a menu would take for a mnemonic.
QString menuText(QString text) { return text.replace(u'&', QLatin1String("&&")); }

// Gives the hint as both tooltip and status tip, and the object name lets the action be looked up
// by name.
QAction* action(QMenu* menu, const QString& text, const char* objectName, const QString& hint) {
  QAction* a = menu->addAction(text);
  a->setObjectName(QLatin1String(objectName));
  a->setToolTip(hint);
  a->setStatusTip(hint);
  return a;
}

}  // namespace

void MainWindow::buildMenus() {
  menuBar()->setAccessibleName(QStringLiteral("Menu bar"));
  // The bar's own button for menus that do not fit is a control a screen reader reaches too.
  if (auto* more = menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button")))
    more->setAccessibleName(QStringLiteral("More menus"));
  // Save, compare and send take their text and tooltip from the buttons and click them, so menu
  // and button run the same code. The buttons must therefore exist before buildMenus runs.
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  openValuesAction = action(file, QStringLiteral("Open values file..."), "openValuesAction",
                            QStringLiteral("Without a link: show the values of a file in the table to edit them there"));
  QAction* save = action(file, saveValuesButton->text(), "saveValuesAction", saveValuesButton->toolTip());
  QAction* compare = action(file, compareValuesButton->text(), "compareValuesAction", compareValuesButton->toolTip());
  QAction* send = action(file, sendValuesButton->text(), "sendValuesAction", sendValuesButton->toolTip());
  sendEditedAction = action(file, QStringLiteral("Send edited values"), "sendEditedAction",
                            QStringLiteral("Send the values of the open file that differ from those of Zarvox.5"));
  connect(openValuesAction, &QAction::triggered, this, [this] { (void)openValuesFile(); });
  connect(save, &QAction::triggered, saveValuesButton, &QPushButton::click);
  connect(compare, &QAction::triggered, compareValuesButton, &QPushButton::click);
  connect(send, &QAction::triggered, sendValuesButton, &QPushButton::click);
  connect(sendEditedAction, &QAction::triggered, this, [this] { (void)sendEditedValues(); });
  // Enablement is recomputed each time the menu opens: opening a file only without a link, and
  // sending edited values only with a link and an open file.
  connect(file, &QMenu::aboutToShow, this, [this] {
    openValuesAction->setEnabled(!linkState().Connected);
    sendEditedAction->setEnabled(linkState().Connected && document_.isOpen());
  });

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  undoAction = action(edit, QStringLiteral("Undo"), "undoAction",
                      QStringLiteral("Take the last value edit back (sent to Zarvox.5 when connected)"));
  undoAction->setShortcut(QKeySequence::Undo);
  redoAction = action(edit, QStringLiteral("Redo"), "redoAction", QStringLiteral("Make the last undone value edit again"));
  // Two redo keys, Ctrl+Shift+Z and Ctrl+Y, where undo uses the platform's standard key.
  redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  // On the window too, so the keys work wherever the focus is in it, menu open or not.
  addActions({undoAction, redoAction});
  // The results are dropped here; applyStep itself reports a failure through tell.
  connect(undoAction, &QAction::triggered, this, [this] { (void)undoEdit(); });
  connect(redoAction, &QAction::triggered, this, [this] { (void)redoEdit(); });

  EditHistory& history = editor_.history;
  // Every history change relabels undo and redo, and every value edit the exchange reports is
  // recorded as a change.
  connect(&history, &EditHistory::changed, this, &MainWindow::showHistory);
  connect(&editor_.exchange, &ValueExchange::valueEdited, this, &MainWindow::onValueEdited);
  // A drag of the track bar is one step, however many values it sent on the way.
  connect(cellEditors->valueTrackBar, &QSlider::sliderPressed, &history, &EditHistory::beginDrag);
  // Releasing the slider closes the step that pressing it opened.
  connect(cellEditors->valueTrackBar, &QSlider::sliderReleased, &history, &EditHistory::endDrag);
  // Sets the initial labels and enablement before any edit.
  showHistory();
}

// menuText doubles each '&', so a step named "A&B" is shown as "A&B" rather than as "AB" with an
// underlined B.
void MainWindow::showHistory() {
  const EditHistory& history = editor_.history;
  undoAction->setText(menuText(history.undoText()));
  undoAction->setEnabled(history.canUndo());
  redoAction->setText(menuText(history.redoText()));
  redoAction->setEnabled(history.canRedo());
}

// The parameter number falls back to -1 when the row's number cell gives no int. Offline, the new
// value is also written into the open document so that saving it keeps the edit.
void MainWindow::onValueEdited(int row, int32_t before, int32_t after) {
  const ParamTable& table = editor_.table;
  const int param = table.cellInt(ParamTable::ColNumber, row, -1);
  const QString name = table.cell(ParamTable::ColName, row);
  editor_.history.record(EditChange{param, name, before, after});
  if (document_.shown() && !linkState().Connected) document_.noteValue(param, name, after);
  showValuesSource();
}

// takeUndo yields nothing when there is nothing to undo, and then false is returned without
// applying anything.
bool MainWindow::undoEdit() {
  const auto step = editor_.history.takeUndo();
  return step && applyStep(*step, true);
}

bool MainWindow::redoEdit() {
  const auto step = editor_.history.takeRedo();
  return step && applyStep(*step, false);
}

// Example: a step changes parameter 5 from 1 to 2 and then from 2 to 3. Undo sends (5,2) and then
// (5,1), ending on 1; redo sends (5,2) and then (5,3), ending on 3.
bool MainWindow::applyStep(const EditStep& step, bool back) {
  QList<std::pair<int32_t, int32_t>> values;
  // Backwards in reverse order, so a parameter changed twice in a step ends on its first value.
  for (qsizetype i = 0; i < step.changes.size(); ++i) {
    const EditChange& c = step.changes[back ? step.changes.size() - 1 - i : i];
    values.append({c.param, back ? c.before : c.after});
  }
  const bool connected = linkState().Connected;
  const bool taken = editor_.exchange.applyValues(values);
  // Offline, the open document gets the same values so that a later save matches the table.
  if (document_.shown() && !connected)
    for (const EditChange& c : step.changes) document_.noteValue(c.param, c.name, back ? c.before : c.after);
  cellEditors->showForSelectedRow();
  ShowParamLabel();
  showValuesSource();
  // Without a link, the text adds that only the table changed.
  const QString done = (back ? QStringLiteral("Undone: ") : QStringLiteral("Redone: ")) + step.describe() +
                       (connected ? QString() : QStringLiteral(" (not connected: the table only)"));
  LogLine(QStringLiteral("# ") + done);
  // A value the module did not take ends in an error box and false; the status message is shown
  // only on success.
  if (!taken) {
    tell(done + QStringLiteral("; Zarvox.5 did not answer every value."), BoxIcon::Error);
    return false;
  }
  statusBar()->showMessage(done, kStatusMs);
  return true;
}

}  // namespace zarvox
