/*
 * Lays out a single row made of a label, a line edit and a match-count label. Every change of the
 * text is passed to ParamGrid::filterRows, and the count it returns fills the count label. An
 * event filter on the field takes Escape, Enter, Return and the Down arrow before the line edit
 * sees them, to empty the field or to move on into the grid.
 */
#include "editor/ui/find_bar.h"

#include "editor/ui/param_grid.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace zarvox {

FindBar::FindBar(ParamGrid& grid, QWidget* parent) : QWidget(parent), grid_(grid) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  findLabel = new QLabel(QStringLiteral("Find:"), this);
  findLabel->setObjectName(QStringLiteral("findLabel"));
  findLabel->setAccessibleName(QStringLiteral("Find"));
  findField = new QLineEdit(this);
  findField->setObjectName(QStringLiteral("findField"));
  findField->setAccessibleName(QStringLiteral("Find parameter"));
  findField->setPlaceholderText(QStringLiteral("Number, name or help text"));
  findField->setClearButtonEnabled(true);
  // The field's own clear button, named for a screen reader.
  for (QAbstractButton* clearButton : findField->findChildren<QAbstractButton*>())
    clearButton->setAccessibleName(QStringLiteral("Clear find"));
  findField->setMaximumWidth(360);
  const QString hint = QStringLiteral(
      "Shows only the rows whose number, name, help or free text holds what you type; Escape shows all rows (Ctrl+F)");
  findField->setToolTip(hint);
  findField->setStatusTip(hint);
  // Activating the label's buddy puts the keyboard into the field.
  findLabel->setBuddy(findField);
  matchCountLabel = new QLabel(this);
  matchCountLabel->setObjectName(QStringLiteral("matchCountLabel"));
  matchCountLabel->setAccessibleName(QStringLiteral("Matching rows"));
  row->addWidget(findLabel);
  row->addWidget(findField, 1);
  row->addWidget(matchCountLabel);
  row->addStretch(1);

  findField->installEventFilter(this);
  connect(findField, &QLineEdit::textChanged, this, &FindBar::onTextChanged);
}

void FindBar::focusField() {
  // The focus reason is ShortcutFocusReason, as when the Ctrl+F shortcut brings the user here.
  findField->setFocus(Qt::ShortcutFocusReason);
  findField->selectAll();
}

void FindBar::clear() { findField->clear(); }

void FindBar::onTextChanged(const QString& text) {
  const int matches = grid_.filterRows(text);
  // A negative count empties the label. 1 takes the singular, and 3, for example, reads "3
  // matching rows".
  matchCountLabel->setText(matches < 0    ? QString()
                           : matches == 1 ? QStringLiteral("1 matching row")
                                          : QStringLiteral("%1 matching rows").arg(matches));
}

// If the cursor has no valid index, or its row is hidden by the find, it moves to the first shown
// row's value column. When no row is shown (-1), the cursor stays where it was. The grid gets the
// focus either way.
void FindBar::goToGrid() {
  const QModelIndex at = grid_.currentIndex();
  if (!at.isValid() || grid_.isRowHidden(at.row())) {
    if (const int row = grid_.firstShownRow(); row >= 0)
      grid_.setCurrentIndex(grid_.model()->index(row, ParamGrid::kValueColumn));
  }
  grid_.setFocus(Qt::OtherFocusReason);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses in the find field are handled here; everything else goes to the default
  // handling.
  if (watched != findField || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Escape:
      // The first Escape shows every row again, the next one goes back to the grid.
      if (findField->text().isEmpty())
        goToGrid();
      else
        clear();
      // Returning true keeps the line edit from also acting on the key.
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down: goToGrid(); return true;
    // Every other key reaches the field and edits the text.
    default: return false;
  }
}

}  // namespace zarvox
