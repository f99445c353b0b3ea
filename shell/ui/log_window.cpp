/*
 * A tool window that takes every log line through the LogView interface, keeps at most a set
 * number of lines and offers copying or saving the whole text from its context menu. It also hosts
 * the serial receive pump. Its place is read from the settings store when it is built and written
 * back when it is destroyed. Save questions go to the Questions object it was given, or to one it
 * makes itself.
 */
#include "shell/ui/log_window.h"

#include "shell/folders.h"
#include "shell/settings_store.h"
#include "shell/ui/widget_questions.h"
#include "shell/ui/window_place.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QVBoxLayout>

namespace zarvox {
namespace {

const WindowPlaceNames kPlaceNames{QStringLiteral("LogFormTop"), QStringLiteral("LogFormLeft"), QStringLiteral("LogFormHeight"),
                                   QStringLiteral("LogFormWidth")};
const WindowPlace kDesignPlace{QPoint(114, 480), QSize(293, 265)};

}  // namespace

LogWindow::LogWindow(QWidget* parent, Questions* questionsToAsk)
    : QWidget(parent, Qt::Tool), receivePump(this), questions(questionsToAsk) {
  // Without a caller's Questions the window makes and owns dialog-based ones, so questions is
  // never null afterwards.
  if (!questions) {
    ownQuestions = std::make_unique<WidgetQuestions>(this);
    questions = ownQuestions.get();
  }
  setWindowTitle(QStringLiteral("Log Window"));
  setAttribute(Qt::WA_QuitOnClose, false);

  logText = new QPlainTextEdit(this);
  logText->setReadOnly(true);
  // Read-only text still takes the keyboard: arrows with Shift select, Ctrl+C copies.
  logText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Past the limit the oldest lines are dropped from the top.
  logText->setMaximumBlockCount(kMaxLogLines);
  logText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  logText->setToolTip(QStringLiteral("Message Log window"));
  // Needed so a right-click emits customContextMenuRequested, letting showLogMenu add its own
  // entries.
  logText->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(logText);

  copyAllAction = new QAction(QStringLiteral("Copy all"), this);
  saveLogAction = new QAction(QStringLiteral("Save log as..."), this);
  connect(copyAllAction, &QAction::triggered, this, &LogWindow::copyAll);
  connect(saveLogAction, &QAction::triggered, this, &LogWindow::saveLogAs);
  connect(logText, &QPlainTextEdit::customContextMenuRequested, this, &LogWindow::showLogMenu);

  restoreWindowPlace(*this, *openSettingsStore(), kPlaceNames, kDesignPlace);
  // Attached last, once the text widget exists to take lines.
  AttachLogView(this);
}

LogWindow::~LogWindow() {
  // Detached first, while the text widget still exists.
  DetachLogView(this);
  saveWindowPlace(*this, *openSettingsStore(), kPlaceNames);
}

void LogWindow::appendLogLine(const QString& line) { logText->appendPlainText(line); }

void LogWindow::clearLogLines() { logText->clear(); }

QString LogWindow::text() const { return logText->toPlainText(); }

void LogWindow::copyAll() { QGuiApplication::clipboard()->setText(text()); }

bool LogWindow::saveLogAs() {
  const QString path =
      questions->saveFile({QStringLiteral("Save log as"), folders().UserFolder,
                           QStringLiteral("Text files (*.txt);;All files (*)"), QStringLiteral("zarvox5_log.txt")});
  if (path.isEmpty()) return false;
  // QSaveFile writes beside the target and replaces it only on commit, so a failed save leaves any
  // existing file as it was.
  QSaveFile file(path);
  bool ok = file.open(QIODevice::WriteOnly | QIODevice::Text);
  if (ok) {
    // Text mode turns each line feed into the platform's line ending; the added one ends the last
    // line.
    file.write((text() + u'\n').toUtf8());
    ok = file.commit();
  }
  if (!ok)
    questions->message(QStringLiteral("The log could not be saved to %1: %2").arg(path, file.errorString()), BoxIcon::Error);
  return ok;
}

void LogWindow::showLogMenu(const QPoint& at) {
  // The menu is deleted when exec returns.
  std::unique_ptr<QMenu> menu(logText->createStandardContextMenu());
  menu->addSeparator();
  menu->addAction(copyAllAction);
  menu->addAction(saveLogAction);
  menu->exec(logText->viewport()->mapToGlobal(at));
}

}  // namespace zarvox
