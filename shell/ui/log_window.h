#pragma once

#include "link/base/log.h"
#include "link/serial/receive_pump.h"

#include <QWidget>
#include <memory>

class QAction;
class QPlainTextEdit;
class QTimer;

namespace zarvox {

class Questions;

// "Log Window": every log line of the run, and the host of the serial receive pump,
// whose 10 ms timer runs from this window's creation to its destruction. Closing the
// window only hides it. Its place is read at creation and written at destruction.
class LogWindow : public QWidget, public LogView {
  Q_OBJECT
public:
  // `questions` asks where to save the log; without one the window asks with dialogs.
  explicit LogWindow(QWidget* parent = nullptr, Questions* questions = nullptr);
  ~LogWindow() override;

  void appendLogLine(const QString& line) override;
  void clearLogLines() override;

  // The whole log on the clipboard.
  void copyAll();
  // Asks for a file and writes the log into it; false when cancelled or failed.
  bool saveLogAs();

  QString text() const;
  QTimer& receivePumpTimer() { return receivePump.timer(); }

  QPlainTextEdit* logText;
  QAction* copyAllAction;
  QAction* saveLogAction;

private:
  void showLogMenu(const QPoint& at);

  ReceivePump receivePump;
  std::unique_ptr<Questions> ownQuestions;
  Questions* questions;
};

}  // namespace zarvox
