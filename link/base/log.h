#pragma once

#include <QString>

namespace zarvox {

// Where log lines are shown: the log window, the CLI's stderr, a test's capture.
class LogView {
public:
  virtual ~LogView() = default;
  virtual void appendLogLine(const QString& line) = 0;
  virtual void clearLogLines() = 0;
};

// Appends one line to the log; an empty text gives an empty line. Safe from any thread.
void LogLine(const QString& text);

// Empties the log and the last reply texts of both links.
void ClearLog();

// Lines written while no view is attached are held and handed to the first view: the
// newest 5000, after a line that counts the ones dropped.
void AttachLogView(LogView* view);
void DetachLogView(LogView* view);

}  // namespace zarvox
