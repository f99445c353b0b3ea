#pragma once

#include "board_identity.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace zarvox::sim {

class LinkSilence;

// Deliberate misbehaviour of the module's outgoing links. The serial side applies the
// rates to bytes, the MIDI side to whole messages. All random choices follow `seed`.
struct FaultOptions {
  std::uint64_t seed = 0x5A52564F58ULL;
  double dropRate = 0.0;
  double corruptRate = 0.0;
  double nakRate = 0.0;
  int nakFirst = 0;
  int corruptFirstFrames = 0;
  // Negative: never falls silent.
  std::int64_t silentAfter = -1;
  // MIDI replies (not news) that are never sent, counted from the start.
  int dropFirstReplies = 0;
  // Serial uploads. Each ACK the module owes (to RCB=1 and after bytes 0, 128 ...) is
  // withheld with this probability.
  double dropAckRate = 0.0;
  // The first N upload blocks each get one received byte altered.
  int corruptFirstUploads = 0;
  // After this many upload data bytes received in total (negative: never), the module
  // neither sends nor hears for stallUploadMs, then goes on with the block.
  std::int64_t stallUploadAfter = -1;
  int stallUploadMs = 500;
  // After this many upload data bytes received in total (negative: never), the serial
  // link closes as if the cable were pulled.
  std::int64_t loseLinkAfter = -1;
  // After this many bytes sent in total (negative: never), every link goes for good
  // (the pty closes, the MIDI ports are removed), as a pulled cable.
  std::int64_t unplugAfter = -1;
  // After this many bytes sent in total (negative: never), the module restarts by itself.
  std::int64_t rebootAfter = -1;
  // Flash write block (negative: none) whose first corruptStoredTimes stores keep one
  // byte altered, over either link.
  int corruptStoredBlock = -1;
  int corruptStoredTimes = 1;
  // Flash block (negative: none) whose reads fail every time: over the serial link the
  // block goes out with a wrong sum, over MIDI no answer comes.
  int failReadBlock = -1;
  // What goes wrong at a firmware activation (8500= with the right sum).
  enum class Activation { Normal, Reboot, LoseLink, CorruptAnswer };
  Activation activation = Activation::Normal;
  // The links' common silence; made by main() from silentAfter before any link starts.
  std::shared_ptr<LinkSilence> silence;
};

enum class MidiApi { Automatic, Alsa, Jack };

struct MidiOptions {
  bool enabled = false;
  // Both virtual ports carry this name; the program preselects ports named "Zarvox MIDI ...".
  QString portName = QStringLiteral("Zarvox MIDI 1");
  // Automatic: ALSA where the sequencer device exists, JACK otherwise.
  MidiApi api = MidiApi::Automatic;
};

struct SimOptions {
  // Empty: no serial side.
  QString serialLink;
  MidiOptions midi;
  // How long a reboot keeps the module away from its links.
  int rebootMs = 3000;
  // 0 runs at full speed; otherwise bytes take their wire time at this rate.
  int baud = 0;
  QString statePath;
  int knobEveryMs = 0;
  // A knob swept end to end on SIGUSR1 instead of one turn: 0 for none, else its
  // parameter; sweepCount values from 0 up to sweepTop and back, one every sweepEveryMs
  // (0: all at once, as fast as the link takes them).
  int sweepParam = 0;
  int sweepCount = 1000;
  int sweepTop = 127;
  int sweepEveryMs = 1;
  int ackTimeoutMs = 1000;
  // An upload block is given up when no byte of it comes for this long.
  int receiveTimeoutMs = 1000;
  bool verbose = false;
  BoardIdentity identity;
  // The firmware version reported after a firmware activation; empty keeps the old one.
  QString activatedFirmware;
  // How long the DSP stays in DFU mode after "UPD9=1"; negative: until "UPD9=0" or a reboot.
  int dspUpdateMs = -1;
  // Command names answered with ERR whatever they carry.
  QStringList refused;
  // Query names ("NAME?") that get no answer at all.
  QStringList ignoredQueries;
  FaultOptions faults;
};

struct ParseResult {
  enum class Action { Run, ShowHelp, Fail };
  Action action = Action::Fail;
  QString message;  // help text or the error
};

ParseResult parseOptions(const QStringList& arguments, SimOptions& options);

}  // namespace zarvox::sim
