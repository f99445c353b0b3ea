/*
 * Answers the Questions interface with modal QMessageBox and QFileDialog windows over parent_,
 * every box under the same title. ask builds the box, sets which button Escape picks and maps the
 * button pressed to an Answer. The file questions start their dialog at the question's folder
 * joined with its proposed name.
 */
#include "shell/ui/widget_questions.h"

#include "shell/folders.h"

#include <QGuiApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace zarvox {
namespace {

const QString kBoxTitle = QStringLiteral("Zarvox.5 Configurator");

QMessageBox::Icon boxIcon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// Escape and closing the box give the last, most careful answer of each set.
Answer ask(QWidget* parent, const QString& text, BoxIcon icon, QMessageBox::StandardButtons buttons,
           QMessageBox::StandardButton escape) {
  QMessageBox box(boxIcon(icon), kBoxTitle, text, buttons, parent);
  box.setEscapeButton(escape);
  switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Anything but Ok, Yes or No is read as Cancel, including Cancel itself.
    default: return Answer::Cancel;
  }
}

}  // namespace

// The result is dropped because a message box only has Ok to give.
void WidgetQuestions::message(const QString& text, BoxIcon icon) { ask(parent_, text, icon, QMessageBox::Ok, QMessageBox::Ok); }

Answer WidgetQuestions::okCancel(const QString& text, BoxIcon icon) {
  return ask(parent_, text, icon, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
}

Answer WidgetQuestions::yesNo(const QString& text, BoxIcon icon) {
  return ask(parent_, text, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

Answer WidgetQuestions::yesNoCancel(const QString& text, BoxIcon icon) {
  return ask(parent_, text, icon, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
}

QString WidgetQuestions::openFile(const FileQuestion& question) {
  // An empty string comes back when the user cancels the dialog.
  return QFileDialog::getOpenFileName(parent_, question.title, question.folder + question.proposedName, question.filter);
}

QString WidgetQuestions::saveFile(const FileQuestion& question) {
  // The user folder is made at the first save, not at start.
  makeUserFolderFor(question.folder);
  // When the caller asks about replacing a file itself, the dialog's own overwrite question is
  // turned off so the user is not asked twice.
  return QFileDialog::getSaveFileName(parent_, question.title, question.folder + question.proposedName, question.filter, nullptr,
                                      question.replaceAskedByCaller ? QFileDialog::DontConfirmOverwrite : QFileDialog::Options());
}

}  // namespace zarvox
