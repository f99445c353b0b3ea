#pragma once

#include "shell/questions.h"

namespace zarvox {

// The panel's questions over the program's: its one open dialog starts in the folder of
// the last file opened through it when an operation leaves the first folder open.
class PanelQuestions : public Questions {
public:
  explicit PanelQuestions(Questions& inner) : inner_(inner) {}

  void message(const QString& text, BoxIcon icon) override { inner_.message(text, icon); }
  Answer okCancel(const QString& text, BoxIcon icon) override { return inner_.okCancel(text, icon); }
  Answer yesNo(const QString& text, BoxIcon icon) override { return inner_.yesNo(text, icon); }
  Answer yesNoCancel(const QString& text, BoxIcon icon) override { return inner_.yesNoCancel(text, icon); }
  QString openFile(const FileQuestion& question) override;
  QString saveFile(const FileQuestion& question) override { return inner_.saveFile(question); }

private:
  Questions& inner_;
  QString lastOpenFolder_;
};

}  // namespace zarvox
