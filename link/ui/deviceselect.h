#pragma once

#include "link/base/last_link.h"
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

  // Where the last link answered with OK is kept; each question offers it again: the
  // cable or ports it names that are listed, and its tick at the dialog's first question
  // (later the tick stays as the user left it). Null: nothing is kept.
  void setLastLinkStore(LastLinkStore* store) { lastLinkStore_ = store; }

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
  void layOut();
  void offerLastLink();
  LastLink currentLink() const;
  void selectOfferedCable();
  void applyModeLook();

  LastLinkStore* lastLinkStore_ = nullptr;
  bool tickOffered_ = false;
  int rememberedCableRow_ = -1;
};

}  // namespace zarvox
