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

  QLabel* Label22;
  QLabel* Label26;
  QListView* lbxInputDevices;
  QListView* lbxOutputDevices;
  QPushButton* OKButton;
  QPushButton* CancelButton;
  QCheckBox* CheckBoxUseFTDI;
  QLabel* Label1;
  QTableWidget* ListView1;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormActivate();
  void CheckBoxUseFTDIClick();
  void OKButtonClick();
  void CancelButtonClick();
  void ListView1DblClick();
  void applyModeLook();
};

}  // namespace zarvox
