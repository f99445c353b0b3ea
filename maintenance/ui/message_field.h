#pragma once

#include <QPlainTextEdit>

class QAction;

namespace zarvox {

// The panel's message field: the operations' lines, read-only for the person but
// selectable and copyable (Ctrl-C), with "Save messages..." in its context menu.
class MessageField : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit MessageField(QWidget* parent = nullptr);

  static constexpr int kMaxMessageLines = 5000;

  // One line at the end; an empty text is an empty line, also as the first line.
  void addLine(const QString& line);
  void clearLines();
  // The field's lines, one per message.
  QStringList lines() const;

  QAction* saveMessagesAction;

signals:
  void saveRequested();

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  int lineCount_ = 0;
};

}  // namespace zarvox
