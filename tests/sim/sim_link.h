#pragma once

#include "tests/sim/raw_terminal.h"
#include "tests/support/sim_process.h"

namespace zarvox::test {

// A running simulator and the program's end of its serial link.
struct SimLink {
  explicit SimLink(const QStringList& args = {}) : sim(args), term(sim.linkPath()) {}
  bool ready() const { return sim.started() && term.isOpen(); }

  SimProcess sim;
  RawTerminal term;
};

}  // namespace zarvox::test
