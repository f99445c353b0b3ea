#pragma once

#include <QString>

namespace zarvox {

enum class BoxIcon { None, Information, Warning, Error };
enum class Answer { Ok, Cancel, Yes, No };

// A file to open or save, with the folder, type filter, title and proposed name the
// operation wants ("Binary files (*.bin);;All files (*)").
struct FileQuestion {
  QString title;
  QString folder;
  QString filter;
  QString proposedName;
  // Saving: the operation asks its own question before it replaces an existing file, so
  // the dialog asks none.
  bool replaceAskedByCaller = false;
};

// How an operation asks the person: message boxes and file dialogs in the program, flags
// and defaults in the CLI, a script of answers in the tests.
class Questions {
public:
  virtual ~Questions() = default;
  // A box with an OK button.
  virtual void message(const QString& text, BoxIcon icon = BoxIcon::None) = 0;
  // OK or Cancel.
  virtual Answer okCancel(const QString& text, BoxIcon icon = BoxIcon::None) = 0;
  // Yes or No.
  virtual Answer yesNo(const QString& text, BoxIcon icon = BoxIcon::None) = 0;
  // Yes, No or Cancel.
  virtual Answer yesNoCancel(const QString& text, BoxIcon icon = BoxIcon::None) = 0;
  // The chosen path; empty when the person cancelled.
  virtual QString openFile(const FileQuestion& question) = 0;
  virtual QString saveFile(const FileQuestion& question) = 0;
};

}  // namespace zarvox
