/*
 * The "Select USB Device" dialog. It shows two check-mark port lists bound to the shared MIDI port
 * check models, a cable table and OK/Cancel, and sizes itself to its captions. chooseDevice fills
 * the cable table, offers the last saved link (ports, cable, tick), runs the dialog modally and,
 * on OK, saves what was chosen. The cable row itself is picked only when the dialog is shown, from
 * rememberedCableRow_ or else the last row. applyModeLook runs after every change of tick or rows
 * and enables either the cable table or the two port lists.
 */
#include "link/ui/deviceselect.h"

#include "link/midi/midi_port_checks.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zarvox {
namespace {

// Returns the same widget, so it can wrap a `new` expression in place.
template <typename W>
W* boldWidget(W* w) {
  QFont f = w->font();
  f.setBold(true);
  w->setFont(f);
  return w;
}

// Cable text colour while the tick is off; the table's disabled look alone is replaced by this in
// applyModeLook.
const QColor kDisabledText(0x80, 0x80, 0x80);
// The column matched against the remembered cable, cut in the middle and given a tooltip.
constexpr int kSerialColumn = 1;

// Cable paths are long and differ at their end ("...-if00-port0"): keep both ends in view.
class MiddleElideDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  // The base fills the option first; only its elide mode is then replaced.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideMiddle;
  }
};

}  // namespace

Tdeviceselectbox::Tdeviceselectbox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Select USB Device"));

  midiInputLabel = new QLabel(QStringLiteral("MIDI Input Devices:"), this);
  midiInputList = new QListView(this);
  midiInputList->setMinimumSize(178, 108);
  // The list shows the shared check model, so a tick set here is what currentLink and
  // offerLastLink read back.
  midiInputList->setModel(&midiInputChecks());

  midiOutputLabel = new QLabel(QStringLiteral("MIDI Ouput Devices:"), this);
  midiOutputList = new QListView(this);
  midiOutputList->setMinimumSize(178, 108);
  midiOutputList->setModel(&midiOutputChecks());

  CancelButton = boldWidget(new QPushButton(QStringLiteral("Cancel"), this));
  CancelButton->setMinimumSize(97, 30);
  OKButton = boldWidget(new QPushButton(QStringLiteral("OK"), this));
  OKButton->setMinimumSize(97, 30);
  OKButton->setDefault(true);

  CheckBoxUseFTDI = boldWidget(new QCheckBox(QStringLiteral("Use FTDI device instead of MIDI SysEx"), this));

  cableLabel = new QLabel(QStringLiteral("Select FTDI Cable or  FT232R device:"), this);
  cableTable = boldWidget(new QTableWidget(0, 3, this));
  cableTable->setHorizontalHeaderLabels(
      {QStringLiteral("USB Device"), QStringLiteral("FTDI Serial"), QStringLiteral("Description")});
  cableTable->verticalHeader()->hide();
  cableTable->setShowGrid(true);
  cableTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  cableTable->setSelectionMode(QAbstractItemView::SingleSelection);
  cableTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // One line per cable: a wrapped path shows neither its whole self nor a clean cut.
  cableTable->setWordWrap(false);
  // Parented to the table, so it is deleted with it.
  cableTable->setItemDelegateForColumn(kSerialColumn, new MiddleElideDelegate(cableTable));
  // One Tab stop: the arrow keys move between cables, Tab goes on to the next control.
  cableTable->setTabKeyNavigation(false);
  // Reading order: the two port lists, Cancel and OK on the right, the tick, the cables.
  setTabOrder(midiInputList, midiOutputList);
  setTabOrder(midiOutputList, CancelButton);
  setTabOrder(CancelButton, OKButton);
  setTabOrder(OKButton, CheckBoxUseFTDI);
  setTabOrder(CheckBoxUseFTDI, cableTable);

  layOut();

  // `clicked` fires only on the user's click, not on setChecked, so code that sets the tick calls
  // applyModeLook itself.
  connect(CheckBoxUseFTDI, &QCheckBox::clicked, this, &Tdeviceselectbox::applyModeLook);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // A double-click on a cable counts as OK.
  connect(cableTable, &QTableWidget::doubleClicked, this, &QDialog::accept);
  applyModeLook();
}

// The design's places at the usual font size; a larger font widens the columns, the
// buttons and the rows to what their captions need, and the dialog grows with them.
void Tdeviceselectbox::layOut() {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 6, 8, 8);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(2);
  grid->addWidget(midiInputLabel, 0, 0);
  grid->addWidget(midiOutputLabel, 0, 1);
  grid->addWidget(midiInputList, 1, 0);
  grid->addWidget(midiOutputList, 1, 1);
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(8);
  buttons->addWidget(CancelButton);
  buttons->addWidget(OKButton);
  buttons->addStretch(1);
  grid->addLayout(buttons, 1, 2);
  grid->addWidget(CheckBoxUseFTDI, 2, 0, 1, 3);
  grid->addWidget(cableLabel, 3, 0, 1, 3);
  grid->addWidget(cableTable, 4, 0, 1, 3);
  // Keeps a gap of at least 28 pixels around the tick row.
  grid->setRowMinimumHeight(2, 22 + 6);

  constexpr int kDesignColumns[] = {100, 100, 250};
  QHeaderView* header = cableTable->horizontalHeader();
  int columns = 0;
  for (int c = 0; c < 3; ++c) {
    // Each column is its design width, or wider when its header caption needs it; at the usual
    // font the three give 100 + 100 + 250 = 450.
    cableTable->setColumnWidth(c, std::max(kDesignColumns[c], header->sectionSizeHint(c)));
    columns += cableTable->columnWidth(c);
  }
  // Text height plus 6 pixels of padding, so a larger font gives taller rows.
  const int rowHeight = cableTable->fontMetrics().height() + 6;
  cableTable->verticalHeader()->setMinimumSectionSize(rowHeight);
  // Only ever raises the style's default row height, never lowers it.
  cableTable->verticalHeader()->setDefaultSectionSize(std::max(cableTable->verticalHeader()->defaultSectionSize(), rowHeight));
  const int frame = 2 * cableTable->frameWidth();
  // Wide enough for all columns, the frame and a vertical scroll bar, and high enough for the
  // header and four rows; 473 by 134 is the floor.
  cableTable->setMinimumSize(std::max(473, columns + frame + cableTable->verticalScrollBar()->sizeHint().width()),
                             std::max(134, header->sizeHint().height() + 4 * rowHeight + frame));
  // The least that shows every caption whole: the design's size at the usual font.
  setFixedSize(minimumSizeHint());
}

void Tdeviceselectbox::setFtdiRows(const QList<QStringList>& rows, int selectedRow) {
  // New rows make the old match meaningless; offerLastLink finds it again.
  rememberedCableRow_ = -1;
  cableTable->clearContents();
  cableTable->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 3; ++c) {
      // `value` gives an empty string for a missing field, so a short row leaves blank cells.
      auto* item = new QTableWidgetItem(rows[r].value(c));
      // The full path, since the cell may show it cut in the middle.
      if (c == kSerialColumn) item->setToolTip(item->text());
      cableTable->setItem(r, c, item);
    }
  cableTable->clearSelection();
  // -1 or any out-of-range index leaves no row selected; selectOfferedCable replaces this choice
  // when the dialog is shown.
  if (selectedRow >= 0 && selectedRow < rows.size()) cableTable->selectRow(selectedRow);
  applyModeLook();
}

int Tdeviceselectbox::selectedFtdiRow() const {
  const auto rows = cableTable->selectionModel()->selectedRows();
  // Single selection, so at most one row; -1 when none.
  return rows.isEmpty() ? -1 : rows.first().row();
}

DeviceChoice Tdeviceselectbox::chooseDevice(const QList<QStringList>& ftdiRows, int selectedRow) {
  // The table must be filled first: offerLastLink looks for the remembered cable among its rows.
  setFtdiRows(ftdiRows, selectedRow);
  offerLastLink();
  DeviceChoice choice;
  choice.ok = exec() == QDialog::Accepted;
  // Tick and row are read even on Cancel; only `ok` tells them apart.
  choice.useFtdi = CheckBoxUseFTDI->isChecked();
  choice.ftdiRow = selectedFtdiRow();
  // Saved only on OK and only when a store was set.
  if (choice.ok && lastLinkStore_) lastLinkStore_->saveLastLink(currentLink());
  return choice;
}

void Tdeviceselectbox::offerLastLink() {
  rememberedCableRow_ = -1;
  const std::optional<LastLink> last = lastLinkStore_ ? lastLinkStore_->loadLastLink() : std::nullopt;
  if (last) {
    // The saved tick is applied at the first question only; later the user's own setting stays.
    if (!tickOffered_) CheckBoxUseFTDI->setChecked(last->useFtdi);
    // If the same serial appears twice, the later row wins; an empty remembered cable matches
    // nothing.
    for (int row = 0; row < cableTable->rowCount() && !last->cable.isEmpty(); ++row)
      if (cableTable->item(row, kSerialColumn)->text() == last->cable) rememberedCableRow_ = row;
    // Remembered ports that are listed replace the module's ports checked for the user;
    // with none of them listed the module's own stay checked.
    const auto checkRemembered = [](MidiPortChecks& checks, const QStringList& names) {
      // Example: remembered {"A"}, listed A and B with B checked: A becomes checked, B unchecked.
      // Remembered {"C"} changes nothing.
      bool listed = false;
      for (int line = 0; line < checks.count(); ++line) listed = listed || names.contains(checks.name(line));
      if (!listed) return;
      for (int line = 0; line < checks.count(); ++line) checks.setChecked(line, names.contains(checks.name(line)));
    };
    checkRemembered(midiInputChecks(), last->midiInputs);
    checkRemembered(midiOutputChecks(), last->midiOutputs);
  }
  // Set even without a saved link, so a later question never overrides the user's tick.
  tickOffered_ = true;
  // Without a MIDI port only a cable can make the link.
  if (cableTable->rowCount() > 0 && midiInputChecks().count() == 0 && midiOutputChecks().count() == 0)
    CheckBoxUseFTDI->setChecked(true);
  // Needed because setChecked above does not emit `clicked`.
  applyModeLook();
}

LastLink Tdeviceselectbox::currentLink() const {
  LastLink link;
  link.useFtdi = CheckBoxUseFTDI->isChecked();
  // With no selected row the cable stays empty.
  if (const int row = selectedFtdiRow(); row >= 0) link.cable = cableTable->item(row, kSerialColumn)->text();
  for (int line = 0; line < midiInputChecks().count(); ++line)
    if (midiInputChecks().isChecked(line)) link.midiInputs.append(midiInputChecks().name(line));
  for (int line = 0; line < midiOutputChecks().count(); ++line)
    if (midiOutputChecks().isChecked(line)) link.midiOutputs.append(midiOutputChecks().name(line));
  return link;
}

void Tdeviceselectbox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Done after the base handler, on every show, so each question starts from the offered cable.
  selectOfferedCable();
}

// The remembered cable when it is listed, else the last row (the newest cable).
void Tdeviceselectbox::selectOfferedCable() {
  if (const int rows = cableTable->rowCount(); rows > 0) {
    // Example: with 3 rows and a remembered row of 5, row 2 is used; with remembered row 1, row 1.
    const int row = rememberedCableRow_ >= 0 && rememberedCableRow_ < rows ? rememberedCableRow_ : rows - 1;
    cableTable->selectRow(row);
    // Sets the keyboard focus cell too, so the arrow keys start from the selected row.
    cableTable->setCurrentCell(row, 0);
    cableTable->scrollToItem(cableTable->item(row, 0));
  }
  applyModeLook();
}

void Tdeviceselectbox::applyModeLook() {
  const bool ftdi = CheckBoxUseFTDI->isChecked();
  cableTable->setEnabled(ftdi);
  QPalette p = cableTable->palette();
  // When on, the dialog's own window-text colour; when off, the fixed grey.
  const QColor text = ftdi ? palette().color(QPalette::Active, QPalette::WindowText) : kDisabledText;
  // Every colour group is set, so the grey also replaces the style's own disabled colour.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(group, QPalette::Text, text);
  cableTable->setPalette(p);
  midiInputList->setEnabled(!ftdi);
  midiOutputList->setEnabled(!ftdi);
}

}  // namespace zarvox
