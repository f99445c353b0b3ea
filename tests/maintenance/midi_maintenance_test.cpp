// Reboot and the DSP update over MIDI against the simulator on a JACK server of the test's own.
#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "link/midi/midi_ports.h"
#include "link/midi_port_management.h"
#include "link/serial/serial_line.h"
#include "maintenance/activation.h"
#include "maintenance/board_info.h"
#include "maintenance/dsp_update.h"
#include "maintenance/external_program.h"
#include "maintenance/maintenance.h"
#include "maintenance/reinit_reboot.h"
#include "maintenance/update_procedures.h"
#include "shell/folders.h"
#include "tests/link/link_fixture.h"
#include "tests/maintenance/panel_recorder.h"
#include "tests/maintenance/sim_flash.h"
#include "tests/shell/scripted_questions.h"
#include "tests/support/jack_server.h"
#include "tests/support/link_reset.h"
#include "tests/support/module_times.h"
#include "tests/support/scripted_chooser.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// Keeps the lines that the board read at the end of a re-init empties from the field.
class KeepingRecorder : public PanelRecorder {
public:
  // An empty body means nothing is ever removed from `messages`, so the checks below can look
  // across every line a whole procedure wrote, including lines written before a clear.
  void clearMessages() override {}
};

}  // namespace

// Each test runs against its own JACK server and a simulator that connect() starts. Members are
// built in declaration order, so `jack` exists before the simulator and `out` exists before `m`
// binds to it. They are destroyed in reverse order.
class MidiMaintenanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(jack.started());
    // Set before any test calls connect(), so the ports that ConnectDevice opens go through the
    // JACK backend and its server started above.
    qputenv("ZARVOX_MIDI_API", "jack");
    m.setQuestions(&questions);
  }
  // Closes both the serial and the MIDI side, so ports left open or a link left marked connected
  // do not carry into the next test.
  void TearDown() override { resetLink(LinkPorts::SerialAndMidi); }
  // "--midi" and "--verbose" come first, and the verbose simulator reports each command on its
  // error output, which simLog() collects. The module wait times come from the same extra
  // arguments, so a test passing "--reboot-ms 2000" gets waits matched to that reboot.
  void connect(const QStringList& simArgs) {
    sim = std::make_unique<SimProcess>(QStringList{"--midi", "--verbose"} + simArgs);
    ASSERT_TRUE(sim->started());
    ScriptedChooser chooser;
    ASSERT_TRUE(ConnectDevice(chooser));
    linkState().Connected = true;
    m.times = moduleTimesFor(simArgs);
  }
  // Each call appends what errorOutput() returns to `seen` and returns the whole text so far, so a
  // check after several calls still sees early reports.
  QString simLog() {
    seen += QString::fromLocal8Bit(sim->errorOutput());
    return seen;
  }

  JackServer jack;
  LogCapture log;
  std::unique_ptr<SimProcess> sim;
  KeepingRecorder out;
  Maintenance m{out};
  ScriptedQuestions questions;
  QString seen;
};

TEST_F(MidiMaintenanceTest, RebootComesBackThroughTheReopenedPorts) {
  connect({"--reboot-ms", "2000"});
  int lostEvents = 0;
  QObject::connect(&linkEvents(), &LinkEvents::linkLost, [&lostEvents] { ++lostEvents; });
  // Cleared so that the count of the information line and the ERROR check below cover only the
  // reboot, not the connect.
  log.lines.clear();
  EXPECT_TRUE(BtnRebootClick(m));
  // mid(0, 1) compares only the first panel line, so lines written later, such as the board read,
  // do not affect this check.
  EXPECT_EQ(out.messages.mid(0, 1), QStringList{"Reboot, takes approx. 5 sec."});
  EXPECT_TRUE(log.has("# Re-Open MIDI Port(s)"));
  EXPECT_TRUE(linkState().MidiOpen && linkState().Connected);
  EXPECT_TRUE(out.messages.contains("Customer Name: Studio"));
  // The ports going away were asked for: one information line, no error, no lost link.
  EXPECT_EQ(log.lines.filter("# INFO: the module restarts; its MIDI ports come back ...").size(), 1)
      << log.lines.join('|').toStdString();
  EXPECT_TRUE(log.lines.filter("ERROR").isEmpty()) << log.lines.join('|').toStdString();
  EXPECT_EQ(lostEvents, 0);
  // Cut before `lostEvents` goes out of scope: the lambda captures it by reference, and the sender
  // is not part of the fixture.
  QObject::disconnect(&linkEvents(), &LinkEvents::linkLost, nullptr, nullptr);
}

TEST_F(MidiMaintenanceTest, AModuleThatDoesNotComeBackClosesTheLinkWithTheWarnings) {
  // With a 60000 ms reboot the module is still away when the wait ends. The replaced CloseLink
  // records that the failure path calls it, and it closes the MIDI ports and the link itself.
  connect({"--reboot-ms", "60000"});
  bool closed = false;
  m.CloseLink = [&closed] {
    closed = true;
    CloseMidiPorts();
    linkState().Connected = false;
  };
  EXPECT_FALSE(BtnRebootClick(m));
  EXPECT_TRUE(closed);
  EXPECT_FALSE(linkState().MidiOpen);
  EXPECT_TRUE(out.messages.contains("WARNING: Resync failed. MIDI ports closed."));
  EXPECT_TRUE(out.messages.contains("Restart Zarvox.5 and click \"Connect\" again."));
  EXPECT_FALSE(out.messages.contains("Customer Name: Studio"));  // no board read
  EXPECT_FALSE(m.PanelBusy());
}

TEST_F(MidiMaintenanceTest, DspUpdateClosesThePortsRunsTheUpdaterAndFindsTheModuleAgain) {
  // The DreamDFU script sleeps 0.5 s against a simulator started with "--dsp-update-ms 300".
  connect({"--dsp-update-ms", "300"});
  QTemporaryDir dir;
  folders().DreamDfuPath = writeScript(dir, "DreamDFU", "sleep 0.5");
  m.BoardInfo.FirmwareVersion = 5.52;

  EXPECT_TRUE(StartDspUpdate(m));

  const QString reported = simLog();
  EXPECT_TRUE(reported.contains("DSP in USB DFU mode"));
  EXPECT_FALSE(reported.contains("SD-card update 5"));  // no "UPD5=1" for firmware 5.5 or newer
  EXPECT_TRUE(out.messages.contains("DreamDFU terminated."));
  EXPECT_TRUE(out.messages.contains("Re-Open MIDI Port(s)..."));
  EXPECT_FALSE(out.messages.contains("ERROR: MIDI Communication failed."));
  EXPECT_TRUE(out.messages.contains("Customer Name: Studio"));  // re-init read the board
  EXPECT_TRUE(linkState().MidiOpen);
}

TEST_F(MidiMaintenanceTest, ADspThatStaysInDfuModeEndsWithTheReconnectMessages) {
  // No "--dsp-update-ms" is given, and the DreamDFU script exits at once, so the DSP is left in
  // DFU mode and the panel reports the MIDI failure.
  connect({});
  QTemporaryDir dir;
  folders().DreamDfuPath = writeScript(dir, "DreamDFU", "exit 0");
  m.BoardInfo.FirmwareVersion = 5.3;

  EXPECT_FALSE(StartDspUpdate(m));

  EXPECT_TRUE(simLog().contains("SD-card update 5"));  // older firmware sends "UPD5=1" first
  EXPECT_TRUE(out.messages.contains("ERROR: MIDI Communication failed."));
  EXPECT_TRUE(out.messages.contains("Please Re-Connect MIDI!"));
  EXPECT_FALSE(linkState().Connected);  // no one to choose a device here
}

TEST_F(MidiMaintenanceTest, FirmwareAndEepromUploadedOverMidiAreActivatedAndTheModuleComesBack) {
  // "--activated-firmware 5.60" is the version the simulator reports after activation. The board
  // reads 5.52 before that, and this is checked next, so a later 5.60 can only come from the
  // activation.
  connect({"--reboot-ms", "2000", "--activated-firmware", "5.60"});
  ASSERT_TRUE(ReadBoardInfo(m));
  ASSERT_DOUBLE_EQ(m.BoardInfo.FirmwareVersion, 5.52);
  QTemporaryDir dir;
  // Fixed seeds make the images reproducible. Both sizes are whole 4096-byte blocks, so imageSum
  // adds no 0xFF fill and gives the plain byte sum cut to 16 bits.
  const QByteArray firmware = randomBytes(131072, 50);
  const QByteArray eeprom = randomBytes(4096, 51);
  ASSERT_TRUE(writeFile(dir.filePath("firmware.bin"), firmware));
  ASSERT_TRUE(writeFile(dir.filePath("eeprom.bin"), eeprom));

  ASSERT_TRUE(UpdateFirmware(m, dir.filePath("firmware.bin")));
  ASSERT_TRUE(UpdateEeprom(m, dir.filePath("eeprom.bin")));
  EXPECT_EQ(m.FirmwareChecksum, imageSum(firmware));
  EXPECT_EQ(m.EepromChecksum, imageSum(eeprom));
  out.messages.clear();

  EXPECT_TRUE(ActivateUpdate(m));

  const QString reported = simLog();
  // The order of the simulator's reports shows that the EEPROM is activated before the firmware,
  // and that the reboot comes after the firmware.
  EXPECT_LT(reported.indexOf("EEPROM activated"), reported.indexOf("firmware activated"));
  EXPECT_GT(reported.indexOf("back from the reboot"), reported.indexOf("firmware activated"));
  EXPECT_TRUE(log.has("# Re-Open MIDI Port(s)"));
  EXPECT_TRUE(out.messages.contains("Done."));
  EXPECT_FALSE(out.messages.join('\n').contains("ERROR"));
  EXPECT_TRUE(out.messages.contains("FW: 5.60 Zarvox.5"));
  EXPECT_DOUBLE_EQ(m.BoardInfo.FirmwareVersion, 5.60);
  EXPECT_TRUE(linkState().MidiOpen);
  EXPECT_FALSE(m.anyPending());
}

TEST_F(MidiMaintenanceTest, AFirmwareStoredWrongIsRefusedOverMidiAndTheActivationFails) {
  // The upload does not read back, so a block stored altered shows only in the module's sum.
  connect({"--reboot-ms", "2000", "--activated-firmware", "5.60", "--corrupt-stored-block", "1000"});
  QTemporaryDir dir;
  ASSERT_TRUE(writeFile(dir.filePath("firmware.bin"), randomBytes(131072, 52)));
  ASSERT_TRUE(UpdateFirmware(m, dir.filePath("firmware.bin")));
  out.messages.clear();

  EXPECT_FALSE(ActivateUpdate(m));

  EXPECT_TRUE(simLog().contains("firmware not activated"));
  EXPECT_FALSE(simLog().contains("back from the reboot"));
  EXPECT_TRUE(out.messages.join('\n').contains("ERROR: Zarvox responded ERR")) << out.messages.join('|').toStdString();
  EXPECT_TRUE(out.messages.contains("ERROR: Activation failed!"));
  EXPECT_FALSE(out.messages.contains("Done."));
  EXPECT_DOUBLE_EQ(m.BoardInfo.FirmwareVersion, 5.52);
  // A refused activation still clears FirmwarePending, and the version stays 5.52.
  EXPECT_FALSE(m.FirmwarePending);
}

TEST_F(MidiMaintenanceTest, AnUpdaterThatCannotStartLeavesTheDspInMidiMode) {
  connect({});
  QTemporaryDir dir;
  // The last argument false writes a DreamDFU that StartDspUpdate cannot start. Firmware 5.3 would
  // otherwise send "UPD5=1" first, so the missing report shows that nothing reached the module
  // before the start failed.
  folders().DreamDfuPath = writeScript(dir, "DreamDFU", "exit 0", false);
  m.BoardInfo.FirmwareVersion = 5.3;

  EXPECT_FALSE(StartDspUpdate(m));

  const QString reported = simLog();
  EXPECT_FALSE(reported.contains("DSP in USB DFU mode")) << reported.toStdString();
  EXPECT_FALSE(reported.contains("SD-card update 5"));
  EXPECT_EQ(out.messages.last(), "ERROR starting DreamDFU!");
  EXPECT_TRUE(linkState().MidiOpen && linkState().Connected);
  QString reply;
  // A parameter query answered within 500 ms shows the MIDI link is still usable after the failed
  // start.
  EXPECT_TRUE(QueryParam(254, 500, reply));
}
