/*
 * Declares the dialog-based Questions, which keeps only the parent widget given at construction.
 * That widget may be null, and every box and dialog opens over it.
 */
#pragma once

#include "shell/questions.h"

class QWidget;

namespace zarvox {

// The questions as message boxes and file dialogs over `parent`.
class WidgetQuestions : public Questions {
public:
  explicit WidgetQuestions(QWidget* parent = nullptr) : parent_(parent) {}

  void message(const QString& text, BoxIcon icon = BoxIcon::None) override;
  Answer okCancel(const QString& text, BoxIcon icon = BoxIcon::None) override;
  Answer yesNo(const QString& text, BoxIcon icon = BoxIcon::None) override;
  Answer yesNoCancel(const QString& text, BoxIcon icon = BoxIcon::None) override;
  QString openFile(const FileQuestion& question) override;
  QString saveFile(const FileQuestion& question) override;

private:
  QWidget* parent_;
};

}  // namespace zarvox
