#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace zarvox {

class ParamGrid;

// The find field above the parameter grid: each typed character filters the grid's rows,
// the count of matching rows stands beside it. Escape empties it; Enter or the Down arrow
// go on to the grid, onto the first row found when the cursor's row is not among them.
class FindBar : public QWidget {
  Q_OBJECT
public:
  FindBar(ParamGrid& grid, QWidget* parent = nullptr);

  // Puts the keyboard into the field with its text selected, so that typing replaces it.
  void focusField();
  // Empties the field: every row shows again, the cursor's row in view.
  void clear();

  QLabel* findLabel;
  QLineEdit* findField;
  QLabel* matchCountLabel;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void onTextChanged(const QString& text);
  void goToGrid();

  ParamGrid& grid_;
};

}  // namespace zarvox
