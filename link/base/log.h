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

// The newest lines a log keeps, held before a view attaches or shown in the log window: a
// program left open all day would otherwise grow by every exchange.
constexpr int kMaxLogLines = 5000;

// Appends one line to the log; an empty text gives an empty line. Safe from any thread.
void LogLine(const QString& text);

// Empties the log and the last reply texts of both links.
void ClearLog();

// Lines written while no view is attached are held and handed to the first view: the
// newest 5000, after a line that counts the ones dropped.
void AttachLogView(LogView* view);
void DetachLogView(LogView* view);

}  // namespace zarvox
