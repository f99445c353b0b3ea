/*
 * A separate top-level window that shows one help file's title and text, loaded through
 * readHelpText and brought forward on request.
 */
#include "shell/ui/help_viewer.h"

#include "shell/help_text.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zarvox {

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
  // Closing it, even as the last open window, does not quit the application.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(568, 342);

  titleLabel = new QLabel(QStringLiteral("Readme Viewer"), this);
  QFont titleFont = titleLabel->font();
  titleFont.setBold(true);
  titleFont.setPixelSize(16);
  titleLabel->setFont(titleFont);

  helpText = new QPlainTextEdit(this);
  helpText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 8);
  layout->addWidget(titleLabel);
  layout->addWidget(helpText, 1);
}

bool HelpViewer::ShowHelpFile(const QString& path, const QString& title) {
  // The file is read before anything changes, so a missing or unreadable file leaves the previous
  // title and text in place.
  const auto text = readHelpText(path);
  if (!text) return false;
  setWindowTitle(path);
  titleLabel->setText(title);
  helpText->setPlainText(*text);
  return true;
}

void HelpViewer::showAndRaise() {
  show();
  raise();
  activateWindow();
}

}  // namespace zarvox
