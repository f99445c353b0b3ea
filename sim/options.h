#pragma once

#include "board_identity.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace zarvox::sim {

// Deliberate misbehaviour of the module's outgoing link, the same for any transport
// (the serial side now, MIDI later). All random choices follow `seed`.
struct FaultOptions {
  std::uint64_t seed = 0x5A52564F58ULL;
  double dropRate = 0.0;
  double corruptRate = 0.0;
  double nakRate = 0.0;
  int nakFirst = 0;
  int corruptFirstFrames = 0;
  // Negative: never falls silent.
  std::int64_t silentAfter = -1;
};

struct SimOptions {
  QString serialLink;
  // 0 runs at full speed; otherwise bytes take their wire time at this rate.
  int baud = 0;
  QString statePath;
  int knobEveryMs = 0;
  int ackTimeoutMs = 1000;
  bool verbose = false;
  BoardIdentity identity;
  FaultOptions faults;
};

struct ParseResult {
  enum class Action { Run, ShowHelp, Fail };
  Action action = Action::Fail;
  QString message;  // help text or the error
};

ParseResult parseOptions(const QStringList& arguments, SimOptions& options);

}  // namespace zarvox::sim
