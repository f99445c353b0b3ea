#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace zarvox {

// Hints show as tool tips and in the status bar while the mouse is over the control.
void setHint(QWidget* w, const QString& hint);

// A push button named `objectName`, read out by its caption, with a hint unless empty.
QPushButton* captionedButton(const QString& caption, const char* objectName, const QString& hint, QWidget* parent);
// The same for a caption whose colour changes with what it acts on (ColouredCaptionButton).
QPushButton* colouredCaptionButton(const QString& caption, const char* objectName, const QString& hint, QWidget* parent);

}  // namespace zarvox
