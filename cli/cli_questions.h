#pragma once

#include "shell/questions.h"

// The questions of the maintenance operations without a window. Every question is
// printed on stderr with the answer it got. With --yes that is Yes or OK; otherwise, on a
// terminal the person types it, and without one (a script, CI) the answer is Cancel or
// No: nothing ever waits on a stdin that is not a terminal.
class CliQuestions : public zarvox::Questions {
public:
  explicit CliQuestions(bool yes) : yes_(yes) {}
  // Fixes the answer of the next Yes/No/Cancel question (finalize's preset question is
  // answered by --init-presets, never typed).
  void answerNextYesNoCancel(zarvox::Answer answer) { nextYesNoCancel_ = answer, hasNext_ = true; }

  void message(const QString& text, zarvox::BoxIcon icon) override;
  zarvox::Answer okCancel(const QString& text, zarvox::BoxIcon icon) override;
  zarvox::Answer yesNo(const QString& text, zarvox::BoxIcon icon) override;
  zarvox::Answer yesNoCancel(const QString& text, zarvox::BoxIcon icon) override;
  // Files are given on the command line; a dialog's question is refused.
  QString openFile(const zarvox::FileQuestion& question) override;
  QString saveFile(const zarvox::FileQuestion& question) override;

private:
  // The typed answer's first letter among `letters`, or -1 without a terminal.
  int typed(const QString& text, const QString& choices);
  zarvox::Answer report(const QString& text, zarvox::Answer answer, const char* how);

  bool yes_;
  zarvox::Answer nextYesNoCancel_ = zarvox::Answer::Cancel;
  bool hasNext_ = false;
};
