// A values file edited without a module: opened into the grid, saved, sent once connected,
// and not lost unasked when the window closes.
#include "editor/ui/cell_editors.h"
#include "editor/ui/main_window.h"
#include "editor/ui/param_grid_delegate.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "shell/questions.h"

#include <QFileInfo>
#include <QStatusBar>

namespace zarvox {
namespace {

// Time in milliseconds that status bar messages stay shown.
constexpr int kStatusMs = 10000;

}  // namespace

// True only while a values file is shown in the grid and there is no link. Saving, comparing and
// the status fields switch to the file on it.
bool MainWindow::editingFileOffline() const { return document_.shown() && !linkState().Connected; }

// Refused while connected, since the grid then holds the module's values.
bool MainWindow::openValuesFile() {
  if (linkState().Connected) {
    tell(QStringLiteral("Open values file: Zarvox.5 is connected; close the link first, or use \"Send values from file...\"."),
         BoxIcon::Warning);
    return false;
  }
  // Without a questions host nothing can be asked, so nothing opens. Cancelling the offer to save
  // unsaved changes also stops here.
  if (!host_.questions || !mayDropDocument()) return false;
  // The dialog starts in the open file's folder, or in the user folder when no file is open.
  const QString folder = document_.isOpen() ? QFileInfo(document_.path()).absolutePath() : host_.userFolder;
  const QString path = host_.questions->openFile(valuesFileQuestion(QStringLiteral("Open values file"), folder));
  if (path.isEmpty()) return false;
  QString error;
  if (!document_.open(path, editor_.table, error)) {
    tell(error, BoxIcon::Error);
    return false;
  }
  // Steps made on other values would restore those.
  editor_.history.clear();
  // From here on, edits change the table only. Marks from an earlier comparison belonged to other
  // values, so they are cleared.
  editor_.exchange.setGridOnlyEdits(true);
  gridDelegate->setMarkedRows({});
  cellEditors->showForSelectedRow();
  ShowParamLabel();
  showValuesSource();
  LogLine(QStringLiteral("# Values of %1 shown; edits change the table only until \"Save values...\"").arg(path));
  statusBar()->showMessage(QStringLiteral("Values of %1 opened").arg(document_.fileName()), kStatusMs);
  return true;
}

// With askPath false it saves to the current path, as mayDropDocument does. With askPath true, a
// cancelled dialog or a missing questions host gives an empty path and false.
bool MainWindow::saveDocument(bool askPath) {
  QString path = document_.path();
  if (askPath) {
    FileQuestion question = valuesFileQuestion(QStringLiteral("Save values"), QFileInfo(path).absolutePath());
    question.proposedName = document_.fileName();
    path = host_.questions ? host_.questions->saveFile(question) : QString();
    if (path.isEmpty()) return false;
  }
  QString error;
  if (!document_.save(path, error)) {
    tell(QStringLiteral("Values not saved: ") + error, BoxIcon::Error);
    return false;
  }
  LogLine(QStringLiteral("# Values saved to ") + path);
  statusBar()->showMessage(QStringLiteral("Values saved to ") + document_.fileName(), kStatusMs);
  showValuesSource();
  return true;
}

// True when there is nothing unsaved or nobody to ask. Yes saves to the current path, and a failed
// save keeps the document by returning false.
bool MainWindow::mayDropDocument() {
  if (!document_.modified() || !host_.questions) return true;
  const Answer answer = host_.questions->yesNoCancel(
      QStringLiteral("The values of %1 have unsaved changes. Save them first?").arg(document_.fileName()), BoxIcon::Warning);
  if (answer == Answer::Cancel) return false;
  return answer == Answer::No || saveDocument(false);
}

// Called when the module's values arrive. The document stays open but is no longer shown, so "Send
// edited values" can still compare it; its history steps are dropped.
void MainWindow::moduleValuesShown() {
  if (!document_.shown()) return;
  document_.setShown(false);
  editor_.exchange.setGridOnlyEdits(false);
  editor_.history.clear();
}

// The module's values are read first so the file's snapshot is compared with what the module holds
// now, not with the table's older values.
bool MainWindow::sendEditedValues() {
  if (!host_.questions) return false;
  if (!document_.isOpen()) {
    tell(QStringLiteral("Nothing sent: no values file is open (\"Open values file...\" without a link)."), BoxIcon::Error);
    return false;
  }
  if (!readModuleValues(QStringLiteral("Nothing sent"))) return false;
  const SnapshotComparison comparison = compareWithSnapshot(editor_.table, document_.snapshot());
  if (!comparison.ok()) {
    tell(document_.path() + QStringLiteral(": ") + comparison.error, BoxIcon::Error);
    return false;
  }
  logAndMark(comparison);
  return sendDifferences(comparison.differences, document_.fileName(), QStringLiteral("Send edited values"));
}

// Example: shown and modified "a.csv" gives "Values of a.csv, unsaved changes"; not shown but
// modified gives "a.csv: unsaved changes"; not shown and unmodified gives an empty text.
QString MainWindow::documentStatus() const {
  if (!document_.isOpen()) return {};
  const QString unsaved = document_.modified() ? QStringLiteral(", unsaved changes") : QString();
  if (document_.shown()) return QStringLiteral("Values of %1%2").arg(document_.fileName(), unsaved);
  return document_.modified() ? QStringLiteral("%1: unsaved changes").arg(document_.fileName()) : QString();
}

}  // namespace zarvox
