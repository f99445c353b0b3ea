#pragma once

#include "shell/questions.h"

#include <QList>
#include <QStringList>

namespace zarvox::test {

// Answers from a script and a record of what was asked.
class ScriptedQuestions : public Questions {
public:
  QList<Answer> answers;  // taken in order by the box questions; Cancel when none is left
  QStringList paths;      // taken in order by the file questions; empty when none is left
  QStringList messages;   // every text shown
  QList<BoxIcon> icons;
  QList<FileQuestion> fileQuestions;

  void message(const QString& text, BoxIcon icon) override { record(text, icon); }
  Answer okCancel(const QString& text, BoxIcon icon) override { return answer(text, icon); }
  Answer yesNo(const QString& text, BoxIcon icon) override { return answer(text, icon); }
  Answer yesNoCancel(const QString& text, BoxIcon icon) override { return answer(text, icon); }
  QString openFile(const FileQuestion& q) override { return path(q); }
  QString saveFile(const FileQuestion& q) override { return path(q); }

private:
  void record(const QString& text, BoxIcon icon) {
    messages.append(text);
    icons.append(icon);
  }
  Answer answer(const QString& text, BoxIcon icon) {
    record(text, icon);
    return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
  }
  QString path(const FileQuestion& q) {
    fileQuestions.append(q);
    return paths.isEmpty() ? QString() : paths.takeFirst();
  }
};

}  // namespace zarvox::test
