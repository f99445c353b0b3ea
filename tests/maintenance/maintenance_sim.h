#pragma once

#include "link/base/link_state.h"
#include "link/base/wait.h"
#include "link/command_layer.h"
#include "link/serial/serial_line.h"
#include "maintenance/maintenance.h"
#include "tests/link/link_fixture.h"
#include "tests/link/sim_serial.h"
#include "tests/maintenance/panel_recorder.h"
#include "tests/shell/scripted_questions.h"
#include "tests/support/link_reset.h"
#include "tests/support/module_times.h"
#include "tests/support/sim_process.h"

#include <gtest/gtest.h>

namespace zarvox::test {

// A verbose simulator on the serial link, connected, with a maintenance record that
// answers from a script, records its lines and waits only as long as the simulator needs;
// `simLog()` is what the module reported.
class SerialMaintenanceTest : public ::testing::Test {
protected:
  void start(QStringList args) {
    args << QStringLiteral("--verbose");
    sim = std::make_unique<SimProcess>(args);
    ASSERT_TRUE(sim->started());
    ASSERT_TRUE(openSimulator(*sim));
    linkState().Connected = true;
    m.setQuestions(&questions);
    m.times = moduleTimesFor(args);
  }
  void TearDown() override { resetLink(); }
  // Everything the simulator reported so far: it reports a command before it answers it.
  QString simLog() {
    seen += QString::fromLocal8Bit(sim->settledErrorOutput());
    return seen;
  }
  QString command(const QString& text) {
    QString reply;
    SendCmd(text, 1000, reply);
    return reply;
  }

  std::unique_ptr<SimProcess> sim;
  PanelRecorder out;
  Maintenance m{out};
  ScriptedQuestions questions;
  LogCapture log;
  QString seen;
};

}  // namespace zarvox::test
