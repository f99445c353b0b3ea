/*
 * Answers the connect's device question from the command-line options. A serial choice picks the
 * cable row whose second column equals it; otherwise the preselected row stands, and a MIDI text
 * re-checks every input and output port by name. addSerialPathToPortList has to run before the
 * connect lists the cables.
 */
#include "cli/cli_chooser.h"

#include "link/base/log.h"
#include "link/midi/midi_port_checks.h"

#include <QFileInfo>

using namespace zarvox;

// Only absolute paths are added; a serial number is matched in chooseDevice instead. An existing
// list is kept, and the path is appended after a ':'.
void CliChooser::addSerialPathToPortList() const {
  if (serial_.isEmpty() || !QFileInfo(serial_).isAbsolute()) return;
  const QByteArray ports = qgetenv("ZARVOX_SERIAL_PORTS");
  const QByteArray path = serial_.toLocal8Bit();
  qputenv("ZARVOX_SERIAL_PORTS", ports.isEmpty() ? path : ports + ':' + path);
}

DeviceChoice CliChooser::chooseDevice(const QList<QStringList>& ftdiRows, int selectedRow) {
  DeviceChoice choice;
  choice.ok = true;
  if (!serial_.isEmpty()) {
    choice.useFtdi = true;
    // When several rows match, the last one is taken.
    for (int row = 0; row < ftdiRows.size(); ++row)
      if (ftdiRows[row].value(1) == serial_) choice.ftdiRow = row;
    if (choice.ftdiRow < 0) LogLine(QStringLiteral("### ERROR: No serial device named %1 is attached.").arg(serial_));
    return choice;
  }
  choice.ftdiRow = selectedRow;
  if (!midi_.isEmpty()) {
    for (MidiPortChecks* checks : {&midiInputChecks(), &midiOutputChecks()})
      for (int line = 0; line < checks->count(); ++line)
        checks->setChecked(line, checks->name(line).contains(midi_, Qt::CaseInsensitive));
  }
  return choice;
}
