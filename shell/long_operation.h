#pragma once

#include <QString>
#include <functional>

namespace zarvox {

class Questions;

// The long operations (uploads, updates, activation, scripts, backups, restores) and the
// one request to stop them. An operation holds a LongOperation while it runs and asks
// stopRequested() at each block or line boundary; windows and the CLI's signal handler
// request the stop. Nested operations (an upload inside a script) share the outermost's
// name and stop together. User-interface thread only, except requestStopFromSignal().
class LongOperation {
public:
  // `name` as the question shows it: "An upload", "A script", ...
  explicit LongOperation(const char* name);
  ~LongOperation();
  LongOperation(const LongOperation&) = delete;
  LongOperation& operator=(const LongOperation&) = delete;

  static bool running();
  // The outermost operation's name; empty when none runs.
  static QString runningName();

  // Asks the running operation to stop at its next boundary; nothing when none runs.
  static void requestStop();
  // The same from a signal handler: one lock-free atomic store. False when no operation
  // runs (the handler then lets the signal take its default course).
  static bool requestStopFromSignal();
  static bool stopRequested();

  // An operation that stopped on request says what it had done, once, for the CLI's
  // summary; the latest line is kept until taken.
  static void noteStopped(const QString& done);
  // True once after an operation stopped on request; `done` gets its line.
  static bool takeStopped(QString& done);

  // Runs `action` once no operation runs: at once, or from the event loop after the
  // outermost operation has unwound (so it never closes a link under a running one).
  static void whenIdle(std::function<void()> action);
};

// The question before a window, Close or Connect interrupts an operation:
// "<name> is running. Stop it and <what>?" (`what`: "close the link"). True when no
// operation runs or the person answered Yes, which requests the stop.
bool confirmStop(Questions& questions, const QString& what);

}  // namespace zarvox
