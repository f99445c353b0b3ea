// Values files: save the module's values, compare them with a file, send a file's values.
#include "editor/ui/main_window.h"
#include "editor/ui/param_grid.h"
#include "editor/ui/param_grid_delegate.h"
#include "editor/value_snapshot.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/command_layer.h"
#include "shell/questions.h"

#include <QFileInfo>
#include <QStatusBar>

namespace zarvox {
namespace {

// Time in milliseconds given to SetParam for each value sent.
constexpr int kSetValueMs = 500;
constexpr int kStatusMs = 10000;

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

// The dialog filters for .csv files and proposes "values.csv".
FileQuestion MainWindow::valuesFileQuestion(const QString& title, const QString& folder) {
  return {title, folder, QStringLiteral("Value files (*.csv);;All files (*)"), QStringLiteral("values.csv")};
}

// Every message is logged with a prefix chosen by its icon ("### ERROR: ", "### WARNING: " or "#
// "), shown in the status bar, and shown as a box when there is a questions host.
void MainWindow::tell(const QString& text, BoxIcon icon) {
  LogLine((icon == BoxIcon::Error     ? QStringLiteral("### ERROR: ")
           : icon == BoxIcon::Warning ? QStringLiteral("### WARNING: ")
                                      : QStringLiteral("# ")) +
          text);
  statusBar()->showMessage(text, kStatusMs);
  if (host_.questions) host_.questions->message(text, icon);
}

// An incomplete read fails, for example "Values not saved: 3 of 500 values did not arrive from
// Zarvox.5."
bool MainWindow::readModuleValues(const QString& what) {
  if (!linkState().Connected) {
    tell(what + QStringLiteral(": not connected to Zarvox.5."), BoxIcon::Error);
    return false;
  }
  const ValueReadCount count = editor_.exchange.ReceiveAllValues();
  if (count.complete()) return true;
  // Values that did not arrive would count as the table's old ones.
  tell(QStringLiteral("%1: %2 of %3 values did not arrive from Zarvox.5.").arg(what).arg(count.missing()).arg(count.asked),
       BoxIcon::Error);
  return false;
}

// Offline this saves the open document under a chosen path. Otherwise the path is asked before the
// module is read, so a cancelled dialog costs no read.
bool MainWindow::saveValues() {
  if (!host_.questions) return false;
  if (editingFileOffline()) return saveDocument(true);
  const QString path = host_.questions->saveFile(valuesFileQuestion(QStringLiteral("Save values"), host_.userFolder));
  if (path.isEmpty() || !readModuleValues(QStringLiteral("Values not saved"))) return false;
  QString error;
  if (!writeValueSnapshot(editor_.table, path, error)) {
    tell(QStringLiteral("Values not saved: ") + error, BoxIcon::Error);
    return false;
  }
  LogLine(QStringLiteral("# Values saved to ") + path);
  statusBar()->showMessage(QStringLiteral("Values saved to ") + fileName(path), kStatusMs);
  return true;
}

// path is set as soon as the dialog answers. The result is empty on cancel, a missing host, an
// unreadable file, a failed module read or a failed comparison; each of these except the first two
// is reported through tell.
std::optional<SnapshotComparison> MainWindow::compareChosenFile(const QString& title, QString& path) {
  if (!host_.questions) return std::nullopt;
  path = host_.questions->openFile(valuesFileQuestion(title, host_.userFolder));
  if (path.isEmpty()) return std::nullopt;
  const ValueSnapshot snapshot = readValueSnapshot(path);
  if (!snapshot.ok()) {
    tell(snapshot.error, BoxIcon::Error);
    return std::nullopt;
  }
  // Without a link an open values file is compared as the grid shows it.
  if (!editingFileOffline() && !readModuleValues(QStringLiteral("Nothing compared"))) return std::nullopt;
  SnapshotComparison comparison = compareWithSnapshot(editor_.table, snapshot);
  if (!comparison.ok()) {
    tell(path + QStringLiteral(": ") + comparison.error, BoxIcon::Error);
    return std::nullopt;
  }
  logAndMark(comparison);
  return comparison;
}

// Each difference is logged with the table side named as the file offline or as "module", for
// example "# #12 Volume: module 3, file 5".
void MainWindow::logAndMark(const SnapshotComparison& comparison) {
  const QString shown = editingFileOffline() ? document_.fileName() : QStringLiteral("module");
  for (const ValueDifference& d : comparison.differences)
    LogLine(QStringLiteral("# #%1 %2: %3 %4, file %5").arg(d.number).arg(d.name, shown, d.tableValue).arg(d.fileValue));
  markDifferences(comparison);
}

// The new set replaces any earlier marks.
void MainWindow::markDifferences(const SnapshotComparison& comparison) {
  QSet<int> rows;
  for (const ValueDifference& d : comparison.differences) rows.insert(d.row);
  gridDelegate->setMarkedRows(rows);
  paramGrid->viewport()->update();
}

// A value that arrives or is set after the comparison may no longer differ: its mark goes.
// The whole-table notice of a repaint changes no value and leaves the marks.
void MainWindow::unmarkChangedValue(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
  // Only a change to a single value cell unmarks a row; any wider range, or another column, leaves
  // the marks.
  if (topLeft != bottomRight || topLeft.column() != ParamTable::ColValue) return;
  QSet<int> rows = gridDelegate->markedRows();
  if (rows.remove(topLeft.row())) gridDelegate->setMarkedRows(rows);
}

// The wording follows the count: 1 gives "1 value differs", 2 gives "2 values differ".
bool MainWindow::compareWithFile() {
  QString path;
  const auto comparison = compareChosenFile(QStringLiteral("Compare with file"), path);
  if (!comparison) return false;
  const qsizetype n = comparison->differences.size();
  if (n == 0)
    tell(QStringLiteral("No value differs from %1.").arg(fileName(path)), BoxIcon::Information);
  else
    tell(QStringLiteral("%1 value%2 differ%3 from %4; the rows are marked.")
             .arg(n)
             .arg(n == 1 ? QString() : QStringLiteral("s"))
             .arg(n == 1 ? QStringLiteral("s") : QString())
             .arg(fileName(path)),
         BoxIcon::Information);
  return true;
}

bool MainWindow::sendValuesFromFile() {
  QString path;
  const auto comparison = compareChosenFile(QStringLiteral("Send values from file"), path);
  if (!comparison) return false;
  // Callers of sendDifferences return earlier when host_.questions is null, so it is not checked
  // there.
  return sendDifferences(comparison->differences, fileName(path), QStringLiteral("Send values from file"));
}

// An empty list counts as success with nothing sent. Each value is sent one at a time with
// kSetValueMs, and only values the module takes change the table.
bool MainWindow::sendDifferences(const QList<ValueDifference>& differences, const QString& name, const QString& caption) {
  if (differences.isEmpty()) {
    tell(QStringLiteral("No value differs from %1; nothing sent.").arg(name), BoxIcon::Information);
    return true;
  }
  const QString question = QStringLiteral("Send the %1 value(s) of %2 that differ from Zarvox.5? The rows are marked.")
                               .arg(differences.size())
                               .arg(name);
  if (host_.questions->yesNo(question, BoxIcon::Warning) != Answer::Yes) {
    LogLine(QStringLiteral("### WARNING: Values of %1 not sent: the question was answered No.").arg(name));
    statusBar()->showMessage(QStringLiteral("Nothing sent."), kStatusMs);
    return false;
  }

  SetEditorBusy(true);
  QStringList refused;
  QSet<int> stillMarked;
  // The whole send is one step of the history, holding the values that were taken.
  EditStep step{caption, {}};
  for (const ValueDifference& d : differences) {
    // Read before sending so the history step can restore it.
    const int32_t before = editor_.table.rowItem(d.row).value;
    QString reply;
    // Taken only if SetParam succeeds, the reply does not start with "ERR", and the last SysEx
    // status did not fail.
    const bool taken = SetParam(d.number, d.fileValue, kSetValueMs, reply) && !reply.startsWith(QLatin1String("ERR")) &&
                       !LastSysExStatusFailed();
    if (taken) {
      editor_.table.setRowValue(d.row, d.fileValue);
      step.changes.append({d.number, d.name, before, d.fileValue});
    } else {
      refused << QStringLiteral("#%1").arg(d.number);
      stillMarked.insert(d.row);
    }
  }
  editor_.table.requestRepaint();
  // Only refused rows stay marked; the rest of the comparison's marks go.
  gridDelegate->setMarkedRows(stillMarked);
  paramGrid->viewport()->update();
  // Recorded once for the whole send, so one undo takes back every value that was taken.
  editor_.history.record(step);
  SetEditorBusy(false);

  // Example: 2 of 10 refused gives "2 of 10 values of a.csv were not taken by Zarvox.5: #4, #9."
  // and false.
  if (!refused.isEmpty()) {
    tell(QStringLiteral("%1 of %2 values of %3 were not taken by Zarvox.5: %4.")
             .arg(refused.size())
             .arg(differences.size())
             .arg(name, refused.join(QStringLiteral(", "))),
         BoxIcon::Error);
    return false;
  }
  tell(QStringLiteral("%1 value(s) of %2 sent to Zarvox.5.").arg(differences.size()).arg(name), BoxIcon::Information);
  return true;
}

}  // namespace zarvox
