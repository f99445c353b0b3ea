// The keyboard: the Tab order of the window's controls and the shortcuts of the frequent actions.
#include "editor/ui/cell_editors.h"
#include "editor/ui/find_bar.h"
#include "editor/ui/jump_panel.h"
#include "editor/ui/main_window.h"
#include "editor/ui/on_off_panel.h"
#include "editor/ui/param_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>

namespace zarvox {

void MainWindow::setUpKeyboard() {
  // The editors over the value cell, of which one at most shows; Escape in it returns to the grid.
  QList<QWidget*> editors{cellEditors->valueTrackBar, cellEditors->onOffPanel};
  for (int bit = 7; bit >= 0; --bit) editors.append(cellEditors->bitBoxes[bit]);
  editors << cellEditors->dropDownList << cellEditors->buttonAssignList << cellEditors->analogAssignList;
  for (QWidget* editor : editors) paramGrid->returnFocusOnEscape(editor);

  // Reading order: the link bar left to right, the values-file buttons and the store group,
  // the find field, the grid with the editor over its value cell, the jump buttons.
  QList<QWidget*> order{connectButton,     closeButton,      getAllButton,       getGroupButton,   setGroupButton,
                        updatePanelButton, logWindowButton,  helpButton,         saveValuesButton, compareValuesButton,
                        sendValuesButton,  storeGroupButton, findBar->findField, paramGrid};
  order += editors;
  for (QPushButton* jump : jumpPanel->buttons) order.append(jump);
  for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y belong to the undo history; the values files keep the
  // usual file keys. What is left for the buttons:
  const QList<std::pair<QPushButton*, QKeySequence>> keys{
      {getAllButton, QKeySequence(Qt::Key_F5)},
      {getGroupButton, QKeySequence(Qt::CTRL | Qt::Key_G)},
      {setGroupButton, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)},
      {logWindowButton, QKeySequence(Qt::CTRL | Qt::Key_L)},
      {helpButton, QKeySequence(Qt::Key_F1)},
  };
  for (const auto& [button, key] : keys) {
    // A shortcut of the button's own would click it only after its 100 ms press animation.
    auto* shortcut = new QShortcut(key, this);
    shortcut->setObjectName(button->objectName() + QStringLiteral("Shortcut"));
    connect(shortcut, &QShortcut::activated, button, [button] {
      if (button->isEnabled()) button->click();
    });
    const QString tip = button->toolTip().isEmpty() ? button->text() : button->toolTip();
    button->setToolTip(tip + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + u')');
  }
  auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
  find->setObjectName(QStringLiteral("findShortcut"));
  connect(find, &QShortcut::activated, findBar, &FindBar::focusField);
}

}  // namespace zarvox
