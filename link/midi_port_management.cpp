/*
 * Opens, closes and reopens the MIDI ports the user checked, and remembers the name of the lowest
 * checked input and output so that ReopenMidiPorts can find them after a rescan. installHandlers
 * sends SysEx to the reply parser and turns a lost port into one log line and a link-lost notice;
 * while an ExpectedModuleRestart lives, the loss is logged once as information instead.
 * linkState().MidiOpen is the shared flag: opening is skipped while it is set, closing while it is
 * clear, and the lost handler clears it.
 */
#include "link/midi_port_management.h"

#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/midi/midi_port_checks.h"
#include "link/midi/midi_ports.h"
#include "link/sysex/sysex_messages.h"

namespace zarvox {
namespace {

// User-interface thread only, as the lost handler.
int restartsExpected = 0;
// Each restart episode logs its information line only once; the first ExpectedModuleRestart of an
// episode rearms it.
bool restartAnnounced = false;

void installHandlers() {
  // Short messages are discarded; only SysEx replies are used.
  MidiInputPorts().setOnMidiData([](int32_t, uint8_t, uint8_t, uint8_t) {});
  MidiInputPorts().setOnSysExData([](int32_t port, const QByteArray& bytes) { ParseSysExReply(port, bytes); });
  // A port or the MIDI service going away ends the link, in one log line for all its
  // ports; a restart the program asked for takes the ports away and brings them back.
  const auto lost = [](int32_t, const QString& portLine) {
    // While any ExpectedModuleRestart lives, every lost port ends here, and only the first one
    // after the counter left zero logs.
    if (restartsExpected > 0) {
      if (!restartAnnounced) LogLine(QStringLiteral("# INFO: the module restarts; its MIDI ports come back ..."));
      restartAnnounced = true;
      return;
    }
    // Both port sets share this handler, so once the first lost port cleared MidiOpen, the other
    // ports of the same loss return here and one log line results.
    if (!linkState().MidiOpen) return;
    // Cleared here and now: the waits that end on a lost link look at the flag.
    linkState().MidiOpen = false;
    QString why = portLine;
    why.remove(QStringLiteral("### ERROR: "));
    const QString line = QStringLiteral("### ERROR: MIDI link lost: ") + why;
    LogLine(line);
    WakeSysExWaits();
    NotifyLinkLost(line);
  };
  MidiInputPorts().setOnPortLost(lost);
  MidiOutputPorts().setOnPortLost(lost);
}

// Checked lines from the last to the first: the name kept is the lowest checked one's.
template <typename Ports>
QString openChecked(Ports& ports, const MidiPortChecks& checks) {
  QString last;
  for (int line = checks.count() - 1; line >= 0; --line) {
    if (!checks.isChecked(line)) continue;
    ports.Open(line);
    last = checks.name(line);
  }
  return last;
}

template <typename Ports>
void closeChecked(Ports& ports, const MidiPortChecks& checks) {
  for (int line = checks.count() - 1; line >= 0; --line)
    if (checks.isChecked(line)) ports.Close(line);
}

template <typename Ports>
void reopenByName(Ports& ports, MidiPortChecks& checks, const QString& name) {
  for (int line = checks.count() - 1; line >= 0; --line) {
    const bool match = checks.name(line) == name;
    checks.setChecked(line, match);
    // Every line ends up checked exactly when its name matches; a matching port is opened only
    // while MidiOpen is clear, and ReopenMidiPorts sets the flag after both lists.
    if (match && !linkState().MidiOpen) ports.Open(line);
  }
}

}  // namespace

int PreselectModulePort(MidiPortChecks& checks) {
  for (int line = checks.count() - 1; line >= 0; --line) {
    if (checks.name(line).contains(QLatin1String("Zarvox"), Qt::CaseSensitive)) {
      checks.setChecked(line, true);
      return line;
    }
  }
  return -1;
}

ExpectedModuleRestart::ExpectedModuleRestart() {
  // Counting lets restarts nest; only the outermost one rearms the announcement.
  if (restartsExpected++ == 0) restartAnnounced = false;
}

ExpectedModuleRestart::~ExpectedModuleRestart() { --restartsExpected; }

MidiPortMemory& midiPortMemory() {
  static MidiPortMemory memory;
  return memory;
}

void ListMidiPorts() {
  midiInputChecks().setNames(MidiInputPorts().Devices());
  midiOutputChecks().setNames(MidiOutputPorts().Devices());
  linkState().SysExReplyArrived = false;
}

bool AutoSelectPorts() {
  midiInputChecks().setNames(MidiInputPorts().Devices());
  midiOutputChecks().setNames(MidiOutputPorts().Devices());
  bool checkedAny = false;
  for (MidiPortChecks* checks : {&midiInputChecks(), &midiOutputChecks()})
    checkedAny = PreselectModulePort(*checks) >= 0 || checkedAny;
  return checkedAny;
}

void OpenSelectedMidiPorts() {
  installHandlers();
  if (linkState().MidiOpen) return;
  auto& memory = midiPortMemory();
  memory.LastMidiInName = openChecked(MidiInputPorts(), midiInputChecks());
  memory.LastMidiOutName = openChecked(MidiOutputPorts(), midiOutputChecks());
  linkState().MidiOpen = true;
}

void CloseMidiPorts() {
  if (!linkState().MidiOpen) return;
  closeChecked(MidiInputPorts(), midiInputChecks());
  closeChecked(MidiOutputPorts(), midiOutputChecks());
  linkState().MidiOpen = false;
}

void ReopenMidiPorts() {
  MidiInputPorts().Rescan();
  MidiOutputPorts().Rescan();
  ReportMidiServiceProblem();
  installHandlers();
  ListMidiPorts();
  reopenByName(MidiInputPorts(), midiInputChecks(), midiPortMemory().LastMidiInName);
  reopenByName(MidiOutputPorts(), midiOutputChecks(), midiPortMemory().LastMidiOutName);
  linkState().MidiOpen = true;
}

void ReportMidiServiceProblem() {
  QStringList said;
  for (const QString& problem : {MidiInputPorts().ServiceProblem(), MidiOutputPorts().ServiceProblem()}) {
    if (problem.isEmpty() || said.contains(problem)) continue;
    said << problem;
    LogLine(QStringLiteral("# INFO: ") + problem);
  }
}

void ClearMidiSelection() {
  midiPortMemory() = {};
  midiInputChecks().uncheckAll();
  midiOutputChecks().uncheckAll();
  linkState().MidiInSelected = false;
  linkState().MidiOutSelected = false;
}

}  // namespace zarvox
