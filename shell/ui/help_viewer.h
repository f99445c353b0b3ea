#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace zarvox {

// The readme and help viewer: a title and the text of the last help file shown. The
// text can be edited but is never saved. Closing the window only hides it.
class HelpViewer : public QWidget {
  Q_OBJECT
public:
  explicit HelpViewer(QWidget* parent = nullptr);

  // When a file exists at `path`: the caption becomes the path, the title `title` and the
  // text the file's lines. Otherwise nothing changes. Does not show the window.
  bool ShowHelpFile(const QString& path, const QString& title);

  // Shows the viewer, or brings it up when it is open already.
  void showAndRaise();

  QLabel* titleLabel;
  QPlainTextEdit* helpText;
};

}  // namespace zarvox
