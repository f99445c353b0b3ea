/*
 * Answers the maintenance operations' questions without a window. yesNoCancel first takes a
 * one-time preset answer; then every question type takes --yes, then a letter typed on a terminal,
 * and otherwise falls back to Cancel or No. Answers that were not typed go through report, so
 * stderr shows what was chosen and why. File dialogs are refused by returning an empty name.
 */
#include "cli/cli_questions.h"

#include <cstdio>
#include <unistd.h>

using namespace zarvox;

namespace {

const char* answerName(Answer a) {
  switch (a) {
    case Answer::Ok: return "OK";
    case Answer::Cancel: return "Cancel";
    case Answer::Yes: return "Yes";
    case Answer::No: return "No";
  }
  // Reached only for a value outside the four named answers.
  return "";
}

}  // namespace

Answer CliQuestions::report(const QString& text, Answer answer, const char* how) {
  std::fprintf(stderr, "Question: %s\n  -> %s (%s)\n", text.toLocal8Bit().constData(), answerName(answer), how);
  std::fflush(stderr);
  return answer;
}

int CliQuestions::typed(const QString& text, const QString& choices) {
  // With no terminal on stdin no prompt is printed at all, so a script never blocks here.
  if (!isatty(STDIN_FILENO)) return -1;
  for (;;) {
    std::fprintf(stderr, "%s [%s] ", text.toLocal8Bit().constData(), choices.toLocal8Bit().constData());
    std::fflush(stderr);
    char line[64];
    // End of input or a read error counts the same as having no terminal.
    if (!std::fgets(line, sizeof line, stdin)) return -1;
    // Only the first character counts, in either case: "yes", "Y" and "y" all pick y.
    const QChar first = QChar::fromLatin1(line[0]).toLower();
    const int index = choices.toLower().indexOf(first);
    // The letters sit at even indexes of "y/n/c" (0, 2, 4); a typed "/" would match index 1, so it
    // is rejected and the prompt is shown again.
    if (index >= 0 && first != u'/') return index;
  }
}

void CliQuestions::message(const QString& text, BoxIcon) {
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

Answer CliQuestions::okCancel(const QString& text, BoxIcon) {
  if (yes_) return report(text, Answer::Ok, "--yes");
  const int choice = typed(text, QStringLiteral("o/c"));
  // The reason tells the user that --yes would have answered OK.
  if (choice < 0) return report(text, Answer::Cancel, "no terminal; --yes answers OK");
  // In "o/c" the letter c is at index 2, so anything other than 0 is Cancel.
  return choice == 0 ? Answer::Ok : Answer::Cancel;
}

Answer CliQuestions::yesNo(const QString& text, BoxIcon) {
  if (yes_) return report(text, Answer::Yes, "--yes");
  const int choice = typed(text, QStringLiteral("y/n"));
  if (choice < 0) return report(text, Answer::No, "no terminal; --yes answers Yes");
  return choice == 0 ? Answer::Yes : Answer::No;
}

Answer CliQuestions::yesNoCancel(const QString& text, BoxIcon) {
  // The preset answer is used once and then cleared, and it wins over --yes.
  if (hasNext_) {
    hasNext_ = false;
    return report(text, nextYesNoCancel_, "option");
  }
  if (yes_) return report(text, Answer::Yes, "--yes");
  const int choice = typed(text, QStringLiteral("y/n/c"));
  if (choice < 0) return report(text, Answer::Cancel, "no terminal; --yes answers Yes");
  // Index 2 is n and index 4 is c.
  return choice == 0 ? Answer::Yes : choice == 2 ? Answer::No : Answer::Cancel;
}

QString CliQuestions::openFile(const FileQuestion& q) {
  // Nothing is read; the empty name is the refusal.
  std::fprintf(stderr, "Question: %s\n  -> none (give the file on the command line)\n", q.title.toLocal8Bit().constData());
  return {};
}

QString CliQuestions::saveFile(const FileQuestion& q) { return openFile(q); }
