#pragma once

#include "link/command_layer.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QTableWidget;

namespace zarvox {

// "Select USB Device": the MIDI ports to use (check marks) or one serial cable.
class Tdeviceselectbox : public QDialog, public DeviceChooser {
  Q_OBJECT
public:
  explicit Tdeviceselectbox(QWidget* parent = nullptr);

  DeviceChoice chooseDevice(const QList<QStringList>& ftdiRows, int selectedRow) override;

  // Fills the cable table; -1 selects no row.
  void setFtdiRows(const QList<QStringList>& rows, int selectedRow);
  int selectedFtdiRow() const;

  QLabel* midiInputLabel;
  QLabel* midiOutputLabel;
  QListView* midiInputList;
  QListView* midiOutputList;
  QPushButton* OKButton;
  QPushButton* CancelButton;
  QCheckBox* CheckBoxUseFTDI;
  QLabel* cableLabel;
  QTableWidget* cableTable;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void selectLastCable();
  void applyModeLook();
};

}  // namespace zarvox
