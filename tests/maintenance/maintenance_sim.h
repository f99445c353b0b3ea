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
#include "tests/support/sim_process.h"

#include <gtest/gtest.h>

namespace zarvox::test {

// A verbose simulator on the serial link, connected, with a maintenance record that
// answers from a script and records its lines; `simLog()` is what the module reported.
class SerialMaintenanceTest : public ::testing::Test {
protected:
  void start(QStringList args) {
    args << QStringLiteral("--verbose");
    sim = std::make_unique<SimProcess>(args);
    ASSERT_TRUE(sim->started());
    ASSERT_TRUE(openSimulator(*sim));
    linkState().Connected = true;
    m.setQuestions(&questions);
  }
  void TearDown() override {
    CloseFtdiDevice();
    linkState().FtdiDevice.reset();
    linkState().Connected = false;
    qunsetenv("ZARVOX_SERIAL_PORTS");
  }
  // Everything the simulator reported so far.
  QString simLog() {
    WaitMs(100);
    seen += QString::fromLocal8Bit(sim->errorOutput());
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
