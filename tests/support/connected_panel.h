#pragma once

#include "link/base/link_state.h"
#include "maintenance/maintenance.h"
#include "maintenance/ui/update_panel.h"
#include "tests/link/sim_serial.h"
#include "tests/shell/scripted_questions.h"
#include "tests/support/link_reset.h"
#include "tests/support/module_times.h"
#include "tests/support/sim_activity.h"

namespace zarvox::test {

// The update panel over the serial link to a verbose simulator: the link open and marked
// connected, the questions scripted, the waits the simulator's own. The link is reset after
// the panel has gone. `ready()`: the simulator started and the link opened before the
// panel was made.
struct ConnectedPanel {
  explicit ConnectedPanel(const QStringList& simArgs = {}) : sim(simArgs) { m.times = moduleTimesFor(simArgs); }
  bool ready() const { return connected; }

  LinkReset reset;  // the first member, so that it runs last
  SimActivity sim;
  const bool connected = connect(sim);
  ScriptedQuestions questions;
  Maintenance m;
  UpdatePanel panel{m, &questions};

private:
  static bool connect(SimActivity& sim) {
    linkState().Connected = sim.process().started() && openSimulator(sim.process());
    return linkState().Connected;
  }
};

}  // namespace zarvox::test
