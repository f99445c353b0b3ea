#include "link/ui/deviceselect.h"

#include "link/midi/midi_port_checks.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>

namespace zarvox {
namespace {

template <typename W>
W* boldWidget(W* w) {
  QFont f = w->font();
  f.setBold(true);
  w->setFont(f);
  return w;
}

const QColor kDisabledText(0x80, 0x80, 0x80);

}  // namespace

Tdeviceselectbox::Tdeviceselectbox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Select USB Device"));
  setFixedSize(489, 328);

  Label22 = new QLabel(QStringLiteral("MIDI Input Devices:"), this);
  Label22->setGeometry(8, 6, 178, 16);
  lbxInputDevices = new QListView(this);
  lbxInputDevices->setGeometry(8, 24, 178, 108);
  lbxInputDevices->setModel(&midiInputChecks());

  Label26 = new QLabel(QStringLiteral("MIDI Ouput Devices:"), this);
  Label26->setGeometry(194, 6, 178, 16);
  lbxOutputDevices = new QListView(this);
  lbxOutputDevices->setGeometry(194, 24, 178, 108);
  lbxOutputDevices->setModel(&midiOutputChecks());

  CancelButton = boldWidget(new QPushButton(QStringLiteral("Cancel"), this));
  CancelButton->setGeometry(384, 24, 97, 30);
  OKButton = boldWidget(new QPushButton(QStringLiteral("OK"), this));
  OKButton->setGeometry(384, 62, 97, 30);
  OKButton->setDefault(true);

  CheckBoxUseFTDI = boldWidget(new QCheckBox(QStringLiteral("Use FTDI device instead of MIDI SysEx"), this));
  CheckBoxUseFTDI->setGeometry(8, 140, 473, 22);

  Label1 = new QLabel(QStringLiteral("Select FTDI Cable or  FT232R device:"), this);
  Label1->setGeometry(8, 168, 473, 16);
  ListView1 = boldWidget(new QTableWidget(0, 3, this));
  ListView1->setGeometry(8, 186, 473, 134);
  ListView1->setHorizontalHeaderLabels({QStringLiteral("USB Device"), QStringLiteral("FTDI Serial"), QStringLiteral("Description")});
  ListView1->setColumnWidth(0, 100);
  ListView1->setColumnWidth(1, 100);
  ListView1->setColumnWidth(2, 250);
  ListView1->verticalHeader()->hide();
  ListView1->setShowGrid(true);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);

  connect(CheckBoxUseFTDI, &QCheckBox::clicked, this, &Tdeviceselectbox::CheckBoxUseFTDIClick);
  connect(OKButton, &QPushButton::clicked, this, &Tdeviceselectbox::OKButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &Tdeviceselectbox::CancelButtonClick);
  connect(ListView1, &QTableWidget::doubleClicked, this, &Tdeviceselectbox::ListView1DblClick);
  applyModeLook();
}

void Tdeviceselectbox::setFtdiRows(const QList<QStringList>& rows, int selectedRow) {
  ListView1->clearContents();
  ListView1->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 3; ++c) ListView1->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
  ListView1->clearSelection();
  if (selectedRow >= 0 && selectedRow < rows.size()) ListView1->selectRow(selectedRow);
  applyModeLook();
}

int Tdeviceselectbox::selectedFtdiRow() const {
  const auto rows = ListView1->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

DeviceChoice Tdeviceselectbox::chooseDevice(const QList<QStringList>& ftdiRows, int selectedRow) {
  setFtdiRows(ftdiRows, selectedRow);
  DeviceChoice choice;
  choice.ok = exec() == QDialog::Accepted;
  choice.useFtdi = CheckBoxUseFTDI->isChecked();
  choice.ftdiRow = selectedFtdiRow();
  return choice;
}

void Tdeviceselectbox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void Tdeviceselectbox::FormActivate() {
  if (const int rows = ListView1->rowCount(); rows > 0) {
    ListView1->selectRow(rows - 1);
    ListView1->setCurrentCell(rows - 1, 0);
    ListView1->scrollToItem(ListView1->item(rows - 1, 0));
  }
  applyModeLook();
}

void Tdeviceselectbox::CheckBoxUseFTDIClick() { applyModeLook(); }
void Tdeviceselectbox::OKButtonClick() { accept(); }
void Tdeviceselectbox::CancelButtonClick() { reject(); }
void Tdeviceselectbox::ListView1DblClick() { accept(); }

void Tdeviceselectbox::applyModeLook() {
  const bool ftdi = CheckBoxUseFTDI->isChecked();
  ListView1->setEnabled(ftdi);
  QPalette p = ListView1->palette();
  const QColor text = ftdi ? palette().color(QPalette::Active, QPalette::WindowText) : kDisabledText;
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(group, QPalette::Text, text);
  ListView1->setPalette(p);
  lbxInputDevices->setEnabled(!ftdi);
  lbxOutputDevices->setEnabled(!ftdi);
}

}  // namespace zarvox
