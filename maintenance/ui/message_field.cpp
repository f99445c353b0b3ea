#include "maintenance/ui/message_field.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextCursor>

namespace zarvox {

MessageField::MessageField(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  // A panel left open all day keeps its newest lines; the limit also drops the undo history
  // that every line would otherwise add to.
  setMaximumBlockCount(kMaxMessageLines);
  // Read-only fields select by mouse only; the keyboard selects too, so Ctrl-A, Ctrl-C work.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  saveMessagesAction = new QAction(QStringLiteral("Save messages..."), this);
  connect(saveMessagesAction, &QAction::triggered, this, &MessageField::saveRequested);
}

void MessageField::addLine(const QString& line) {
  // The field follows new lines only while the person has not scrolled up to read.
  QScrollBar* bar = verticalScrollBar();
  const bool atBottom = bar->value() >= bar->maximum();
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  // A document with one empty block counts as empty; the line count tells them apart.
  if (lineCount_ > 0) end.insertBlock();
  end.insertText(line);
  ++lineCount_;
  if (atBottom) bar->setValue(bar->maximum());
}

void MessageField::clearLines() {
  clear();
  lineCount_ = 0;
}

QStringList MessageField::lines() const {
  if (lineCount_ == 0) return {};
  return toPlainText().split(u'\n');
}

void MessageField::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu(event->pos());
  menu->addSeparator();
  menu->addAction(saveMessagesAction);
  menu->exec(event->globalPos());
  delete menu;
}

}  // namespace zarvox
