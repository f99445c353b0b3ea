/*
 * Builds one editor per edit type (slider, on/off panel, eight bit boxes and three lists) as
 * hidden children of the grid's viewport, and shows at most one kind at a time over the selected
 * row's value cell. showForSelectedRow loads the chosen editor from the row's value with signals
 * quiet, then sets its geometry inside the cell and hides the rest. User actions come back through
 * the private slots, each of which writes one value for the currently selected row. A WheelToGrid
 * filter sends wheel notches to the grid unless the editor was clicked into. The assign lists must
 * be filled by fillAssignLists before they are shown, since loading one only sets its current
 * entry.
 */
#include "editor/ui/cell_editors.h"

#include "editor/param_editor.h"
#include "editor/ui/on_off_panel.h"
#include "editor/ui/param_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProxyStyle>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QSet>
#include <QSignalBlocker>
#include <QSlider>
#include <QWheelEvent>

namespace zarvox {
namespace {

// A wheel notch over an editor the user has not clicked into scrolls the grid: scrolling
// through the table must never change a module value on the way.
class WheelToGrid : public QObject {
public:
  // Holds a reference to the grid, so the filter must not outlive it; it is parented to the
  // CellEditors, which the grid owns.
  WheelToGrid(ParamGrid& grid, QObject* parent) : QObject(parent), grid_(grid) {}

  void guard(QWidget* editor) {
    // Without WheelFocus a wheel event gives no focus; keys and clicks still do.
    editor->setFocusPolicy(Qt::StrongFocus);
    editor->installEventFilter(this);
  }

protected:
  // clickedInto_ records the editors the user has pressed a mouse button in. A wheel event over
  // any other editor is rebuilt with its position mapped into viewport coordinates and sent to the
  // viewport, so the grid scrolls as if the wheel were over the cell. It is then swallowed by
  // returning true. All other events pass on untouched.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress: clickedInto_.insert(watched); break;
      case QEvent::FocusOut: {
        // Focus moved on by the user; its own pop-up list or another window keeps the click.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Other reasons, such as a popup opening or a window change, leave the editor marked as
        // clicked into.
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason)
          clickedInto_.remove(watched);
        break;
      }
      // A hidden editor starts unclicked the next time it is shown for a row.
      case QEvent::Hide: clickedInto_.remove(watched); break;
      case QEvent::Wheel: {
        if (clickedInto_.contains(watched)) break;
        auto* editor = static_cast<QWidget*>(watched);
        auto* wheel = static_cast<QWheelEvent*>(event);
        // mapTo needs the viewport to be an ancestor of the editor; every guarded editor is
        // created with the viewport as parent.
        const QPointF at = editor->mapTo(grid_.viewport(), wheel->position());
        QWheelEvent forwarded(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                              wheel->modifiers(), wheel->phase(), wheel->inverted());
        QCoreApplication::sendEvent(grid_.viewport(), &forwarded);
        return true;
      }
      default: break;
    }
    return false;
  }

private:
  ParamGrid& grid_;
  QSet<QObject*> clickedInto_;
};

// Every editor starts hidden, with names set for lookup and screen readers; an empty hint leaves
// the tool and status tips unset.
template <typename W>
W* hinted(W* widget, const char* objectName, const QString& accessibleName, const QString& hint) {
  widget->setObjectName(QLatin1String(objectName));
  widget->setAccessibleName(accessibleName);
  if (!hint.isEmpty()) {
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
  }
  widget->hide();
  return widget;
}

// Styles that open a list as a popup over the current entry show every entry and ignore
// the list's line count; this one opens it as a drop-down of that many lines.
class DropDownListStyle : public QProxyStyle {
public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* ret) const override {
    // Returning 0 turns off the popup-over-current-entry mode, so setMaxVisibleItems takes effect.
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

QComboBox* pickList(QWidget* parent, const char* objectName, const QString& accessibleName, int lines, QStyle* style) {
  auto* list = hinted(new QComboBox(parent), objectName, accessibleName, QString());
  list->setEditable(false);
  list->setStyle(style);
  // The count of lines shown before the list scrolls: kDropDownLines or kAssignLines.
  list->setMaxVisibleItems(lines);
  return list;
}

}  // namespace

CellEditors::CellEditors(ParamEditor& editor, ParamGrid& grid) : QObject(&grid), editor_(editor), grid_(grid) {
  QWidget* over = grid.viewport();
  valueTrackBar = hinted(new QSlider(Qt::Horizontal, over), "valueTrackBar", QStringLiteral("Value track bar"),
                         QStringLiteral("Drag to change value"));
  valueTrackBar->setSingleStep(2);
  valueTrackBar->setPageStep(1);
  valueTrackBar->setTickInterval(5);
  valueTrackBar->setTickPosition(QSlider::TicksBelow);
  valueTrackBar->setAutoFillBackground(true);

  onOffPanel =
      hinted(new OnOffPanel(over), "onOffPanel", QStringLiteral("ON/OFF panel"), QStringLiteral("Click to toggle value"));

  // The loop runs from bit 7 down, and each box is filed under its bit number in bitBoxes.
  for (int bit = 7; bit >= 0; --bit) {
    const QString hint = bit == 7   ? QStringLiteral("Bit 7 (MSB)")
                         : bit == 0 ? QStringLiteral("Bit 0 (LSB)")
                                    : QStringLiteral("Bit ") + QString::number(bit);
    bitBoxes[bit] = hinted(new QCheckBox(over), "bitBox", hint, hint);
    // This replaces the plain name hinted gave, so box 5 ends up as "bitBox5".
    bitBoxes[bit]->setObjectName(QStringLiteral("bitBox") + QString::number(bit));
    // clicked comes only from the user, never from setChecked, so loading the boxes sends nothing.
    connect(bitBoxes[bit], &QCheckBox::clicked, this, &CellEditors::onBitClicked);
  }

  // A widget does not own its style; this one outlives the lists, which go with the viewport.
  auto* listStyle = new DropDownListStyle;
  listStyle->setParent(this);
  dropDownList = pickList(over, "dropDownList", QStringLiteral("Value list"), kDropDownLines, listStyle);
  buttonAssignList = pickList(over, "buttonAssignList", QStringLiteral("Button assign list"), kAssignLines, listStyle);
  analogAssignList = pickList(over, "analogAssignList", QStringLiteral("Analog assign list"), kAssignLines, listStyle);

  // valueChanged is blocked while an editor is loaded; what remains is the user's doing.
  connect(valueTrackBar, &QSlider::valueChanged, this, &CellEditors::onTrackBarMoved);
  connect(onOffPanel, &OnOffPanel::clicked, this, &CellEditors::onOnOffClicked);
  // activated fires only when the user picks an entry, not when setCurrentIndex loads one, so
  // loading a list never sends a value.
  connect(dropDownList, &QComboBox::activated, this, &CellEditors::onDropDownChosen);
  // Each lambda passes along the table that turns a list entry back into a value.
  connect(buttonAssignList, &QComboBox::activated, this,
          [this](int entry) { onAssignChosen(editor_.assigns.StringGridButtonAssign, entry); });
  connect(analogAssignList, &QComboBox::activated, this,
          [this](int entry) { onAssignChosen(editor_.assigns.StringGridAnalogAssign, entry); });

  // Only the slider and the three lists are guarded; the on/off panel and the bit boxes get wheel
  // events as usual.
  auto* wheelGuard = new WheelToGrid(grid, this);
  for (QWidget* w : {static_cast<QWidget*>(valueTrackBar), static_cast<QWidget*>(dropDownList),
                     static_cast<QWidget*>(buttonAssignList), static_cast<QWidget*>(analogAssignList)})
    wheelGuard->guard(w);
}

void CellEditors::fillAssignLists() {
  for (auto [list, table] : {std::pair{buttonAssignList, &editor_.assigns.StringGridButtonAssign},
                             std::pair{analogAssignList, &editor_.assigns.StringGridAnalogAssign}}) {
    // Signals stay blocked while a list is refilled; an empty table leaves index -1, with no entry
    // chosen.
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(table->listEntries());
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
  }
}

void CellEditors::hideAll() { showOnly(nullptr); }

// Hides every editor except `editor` and raises that one above the grid. The bit boxes are not in
// `all`; they are hidden unless `editor` is bitBoxes[0], which is how the et_bits case keeps them.
// With nullptr, everything is hidden.
void CellEditors::showOnly(QWidget* editor) {
  const QList<QWidget*> all{valueTrackBar, onOffPanel, dropDownList, buttonAssignList, analogAssignList};
  for (QWidget* w : all)
    if (w != editor) w->hide();
  if (editor) {
    editor->show();
    editor->raise();
  }
  if (editor != bitBoxes[0])
    for (QCheckBox* box : bitBoxes) box->hide();
}

void CellEditors::showForSelectedRow() {
  const ParamTable& table = editor_.table;
  const int row = editor_.selection.SelectedRow();
  const t_edit_type type = table.rowItem(row).edit_type;
  // Rows without an edit type show no editor.
  if (type == et_none) return hideAll();

  const QRect cell = grid_.valueCellRect(row);
  // An editor of a cell out of view (scrolled away or left out by a find) would still take
  // the keyboard and change a value nobody sees.
  if (cell.isEmpty()) return hideAll();
  // A value cell that holds no number loads as 0.
  const int v = table.cellInt(ParamTable::ColValue, row, 0);
  const int w = cell.width();
  switch (type) {
    case et_track: {
      // Blocked, so the clamping in setRange and setValue triggers no onTrackBarMoved. A value of
      // 200 with a maximum of 127 shows 127, and the row keeps 200 until the user moves the
      // slider.
      const QSignalBlocker quiet(valueTrackBar);
      valueTrackBar->setRange(0, table.cellInt(ParamTable::ColMax, row, 0));
      valueTrackBar->setValue(v);
      placeLikeTrackBar(valueTrackBar, cell);
      showOnly(valueTrackBar);
      break;
    }
    case et_button:
      // The panel takes the middle third of the cell: for a width of 100 it starts 33 in and is 34
      // wide.
      onOffPanel->setGeometry(cell.isEmpty() ? QRect() : QRect(cell.left() + w / 3, cell.top(), w - 2 * (w / 3), cell.height()));
      // Any positive value shows as on.
      onOffPanel->ShowOnOff(v > 0);
      showOnly(onOffPanel);
      break;
    case et_bits:
      ShowBits(v);
      placeBits(cell);
      // Hides the other editors while keeping the boxes; the loop then shows and raises all eight.
      showOnly(bitBoxes[0]);
      for (int bit = 7; bit >= 0; --bit) {
        bitBoxes[bit]->show();
        bitBoxes[bit]->raise();
      }
      break;
    case et_dropdown:
      // The item list is chosen by the row's parameter number, and the value picks the entry.
      ShowDropDown(table.cellInt(ParamTable::ColNumber, row, 0), v);
      placeLikeTrackBar(dropDownList, cell);
      showOnly(dropDownList);
      break;
    case et_dropdown_btn:
      ShowAssignList(editor_.assigns.StringGridButtonAssign, buttonAssignList, v);
      placeLikeTrackBar(buttonAssignList, cell);
      showOnly(buttonAssignList);
      break;
    case et_dropdown_adc:
      ShowAssignList(editor_.assigns.StringGridAnalogAssign, analogAssignList, v);
      placeLikeTrackBar(analogAssignList, cell);
      showOnly(analogAssignList);
      break;
    case et_none: break;
  }
}

void CellEditors::placeLikeTrackBar(QWidget* editor, const QRect& cell) {
  const int w = cell.width();
  // Leaves the left fifth of the cell free: for a width of 100 the editor starts 20 in and is 80
  // wide.
  editor->setGeometry(cell.isEmpty() ? QRect() : QRect(cell.left() + w / 5, cell.top(), w - w / 5, cell.height()));
}

void CellEditors::placeBits(const QRect& cell) {
  // Each box is two thirds of the cell height, with a step one pixel larger. For a height of 30, c
  // is 20 and d is 21. Boxes start a quarter of the way across, 5 below the top, and the lower
  // four get an extra d / 8 = 2 gap. The leftmost (k = 0) is bit 7.
  const int c = cell.height() * 100 / 150;
  const int d = c + 1;
  for (int k = 0; k < 8; ++k) {
    const int x = cell.left() + cell.width() / 4 + k * d + (k >= 4 ? d / 8 : 0);
    bitBoxes[7 - k]->setGeometry(cell.isEmpty() ? QRect() : QRect(x, cell.top() + c / 4, c, c));
  }
}

// Bits 7 to 1 are loaded while bitsArmed_ is false, and the flag is set true again before bit 0 is
// loaded; BitsArmed() reports it.
void CellEditors::ShowBits(int byte) {
  bitsArmed_ = false;
  for (int bit = 7; bit >= 1; --bit) bitBoxes[bit]->setChecked((byte >> bit) & 1);
  bitsArmed_ = true;
  bitBoxes[0]->setChecked(byte & 1);
}

void CellEditors::ShowDropDown(int param, int v) {
  const QSignalBlocker quiet(dropDownList);
  dropDownList->clear();
  dropDownList->addItems(editor_.dropDowns.itemsFor(param));
  // A value outside the list's entries shows no entry instead of a wrong one.
  dropDownList->setCurrentIndex(v >= 0 && v < dropDownList->count() ? v : -1);
}

void CellEditors::ShowAssignList(const AssignTable& table, QComboBox* list, int v) {
  const QSignalBlocker quiet(list);
  // entryOf turns the stored value into the list entry that shows it.
  list->setCurrentIndex(table.entryOf(v));
}

// The slider position is sent as the value unchanged.
void CellEditors::onTrackBarMoved(int position) { editor_.exchange.SetRowValue(editor_.selection.SelectedRow(), position); }

void CellEditors::onOnOffClicked() {
  // Flips the panel first, then sends 255 for on and 0 for off, even though loading treats any
  // positive value as on.
  onOffPanel->ShowOnOff(!onOffPanel->isOn());
  editor_.exchange.SetRowValue(editor_.selection.SelectedRow(), onOffPanel->isOn() ? 255 : 0);
}

// Rebuilds the whole byte from all eight boxes rather than flipping one bit: with bits 7 and 0
// checked, 128 | 1 sends 129.
void CellEditors::onBitClicked() {
  if (!bitsArmed_) return;
  int value = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (bitBoxes[bit]->isChecked()) value |= 1 << bit;
  editor_.exchange.SetRowValue(editor_.selection.SelectedRow(), value);
}

// The list index itself is the value.
void CellEditors::onDropDownChosen(int item) { editor_.exchange.SetRowValue(editor_.selection.SelectedRow(), item); }

void CellEditors::onAssignChosen(const AssignTable& table, int entry) {
  // valueAt turns the chosen entry back into the value the table pairs with it.
  editor_.exchange.SetRowValue(editor_.selection.SelectedRow(), table.valueAt(entry));
}

}  // namespace zarvox
