// The status bar's fields: whether the grid's values came from the module, and the link.
#include "editor/ui/main_window.h"
#include "editor/ui/param_grid.h"
#include "link/base/link_state.h"
#include "link/midi_port_management.h"

#include <QLabel>
#include <QStatusBar>

namespace zarvox {

// Both labels are permanent status bar widgets. A lost link is reported through onLinkLost from
// here on.
void MainWindow::buildStatusFields() {
  valuesSourceLabel = new QLabel(this);
  valuesSourceLabel->setObjectName(QStringLiteral("valuesSourceLabel"));
  valuesSourceLabel->setAccessibleName(QStringLiteral("Where the values come from"));
  linkStatusLabel = new QLabel(this);
  linkStatusLabel->setObjectName(QStringLiteral("linkStatusLabel"));
  linkStatusLabel->setAccessibleName(QStringLiteral("Link"));
  statusBar()->addPermanentWidget(valuesSourceLabel);
  statusBar()->addPermanentWidget(linkStatusLabel);
  connect(&linkEvents(), &LinkEvents::linkLost, this, &MainWindow::onLinkLost);
  showLinkStatus();
}

// Offline, the module-read counts are left out, because the grid shows the file's values. The
// parts are joined by " | ", and the label is hidden when the text is empty.
void MainWindow::showValuesSource() {
  const ParamTable& table = editor_.table;
  QStringList parts;
  // A values file shown in the grid is where its values come from, not the module.
  if (!editingFileOffline()) {
    if (table.nothingReadYet())
      parts << QStringLiteral("Values from the description file: not read from a module yet");
    else if (const int unread = table.rowsNotFromModule(); unread > 0)
      parts << QStringLiteral("%1 values not read from the module (dimmed)").arg(unread);
  }
  if (const QString file = documentStatus(); !file.isEmpty()) parts << file;
  const QString text = parts.join(QStringLiteral(" | "));
  // Set only on a change, so repeated calls with the same text do not reset the label.
  if (valuesSourceLabel->text() != text) valuesSourceLabel->setText(text);
  valuesSourceLabel->setVisible(!text.isEmpty());
}

// A lost link wins over "not connected", and both win over a description of the open link.
// Firmware is shown with two decimals, so 5.1 reads "firmware 5.10".
void MainWindow::showLinkStatus() {
  const LinkState& s = linkState();
  QString text;
  if (linkLost_) {
    text = QStringLiteral("link lost");
  } else if (!s.Connected) {
    text = QStringLiteral("not connected");
  } else {
    QString link;
    if (s.FtdiOpen) {
      // The FTDI serial number is shown only when the device index lies inside the listed devices.
      const bool listed = s.FtdiDeviceIndex >= 0 && s.FtdiDeviceIndex < int(s.FtdiDevices.size());
      link = listed ? QStringLiteral("FTDI cable ") + QString::fromLatin1(s.FtdiDevices[s.FtdiDeviceIndex].serialNumber)
                    : QStringLiteral("FTDI cable");
    } else if (s.MidiOpen) {
      const QString port = midiPortMemory().LastMidiInName;
      link = port.isEmpty() ? QStringLiteral("MIDI") : QStringLiteral("MIDI ") + port;
    }
    QStringList parts{link};
    if (firmwareVersion_ >= 0) parts << QStringLiteral("firmware ") + QString::number(firmwareVersion_, 'f', 2);
    if (!moduleOwner_.isEmpty()) parts << QStringLiteral("owner ") + moduleOwner_;
    text = parts.join(QStringLiteral(" | "));
  }
  linkStatusLabel->setText(text);
}

void MainWindow::onLinkLost() {
  // Stays set until ConnectAndLoad or CloseLink clears it.
  linkLost_ = true;
  // Without the link the module may change any value unseen: none shows as its value until read again.
  ParamTable& table = editor_.table;
  // From row 1 on, every row is marked as not read from the module, so showValuesSource counts
  // them all as unread.
  for (int row = 1; row < table.rows(); ++row) table.setValueFromModule(row, false);
  table.requestRepaint();
  showValuesSource();
  showLinkStatus();
}

}  // namespace zarvox
