// Finalize, SD-card update and re-init against the simulator over the serial link.
#include "maintenance/finalize.h"
#include "maintenance/reinit_reboot.h"
#include "maintenance/sd_card_update.h"
#include "tests/maintenance/maintenance_sim.h"

#include <algorithm>

using namespace zarvox;
using namespace zarvox::test;

class FinalizeTest : public SerialMaintenanceTest {};

// Each case sets the pending state and scripts the answers, then checks which finalize commands
// reach the simulator and what the panel shows last.
TEST_F(FinalizeTest, TheAnswersDecideWhatIsSent) {
  const struct {
    const char* name;
    QList<Answer> answers;
    bool pending;
    bool result;
    bool finalizeSent;
    bool presetsInitialised;
    const char* lastLine;
  } cases[] = {
      {"No to presets", {Answer::No}, false, true, true, false, "Done."},
      {"Yes to presets", {Answer::Yes}, false, true, true, true, "Done."},
      {"Cancel", {Answer::Cancel}, false, false, false, false, "Finalize cancelled."},
      {"Cancel at the activation", {Answer::Cancel}, true, false, false, false, nullptr},
  };
  // One simulator serves every case, so its state carries over between them. Each case therefore
  // examines only the log written after it starts.
  start({});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    simLog();
    // The log length before this case; mid(from) below then holds only what this case caused.
    const qsizetype from = seen.size();
    out.messages.clear();
    questions.answers = c.answers;
    questions.messages.clear();
    // The surrounding spaces must be trimmed: USR is expected as "Music Shop".
    m.newUserName = QStringLiteral(" Music Shop ");
    // When pending, the first question is the activation one, and Cancel there stops before any
    // finalize step. No last line is checked for that case.
    m.EepromPending = c.pending;
    m.EepromChecksum = 1;
    out.busyChanges.clear();

    EXPECT_EQ(BtnFinalizeClick(m), c.result);

    // Busy from the first step to the last: no idle moment in between takes a second operation.
    ASSERT_FALSE(out.busyChanges.empty());
    EXPECT_FALSE(out.busyChanges.back());
    // Busy is cleared exactly once, at the very end.
    EXPECT_EQ(std::count(out.busyChanges.begin(), out.busyChanges.end(), false), 1);

    const QString reported = simLog().mid(from);
    EXPECT_EQ(reported.contains("'USR=\"Music Shop\"'"), c.finalizeSent) << reported.toStdString();
    EXPECT_EQ(reported.contains("'FIN=1'"), c.finalizeSent);
    EXPECT_EQ(reported.contains("'WEN=1'"), c.finalizeSent);
    EXPECT_EQ(reported.contains("presets initialised"), c.presetsInitialised);
    if (c.lastLine) EXPECT_EQ(out.messages.last(), c.lastLine);
    // A case that sends no finalize must not send the activation command either.
    if (!c.finalizeSent) EXPECT_FALSE(reported.contains("'8501=")) << "nothing is sent";
    EXPECT_FALSE(m.PanelBusy());
  }
  // After the loop the module still holds what the sending cases wrote, and the panel's current
  // name follows it.
  EXPECT_EQ(command("9990?"), "[OWNER: Music Shop]");
  EXPECT_EQ(command("9940?"), "1");
  EXPECT_EQ(m.fields.currentUserName, "Music Shop");
}

// Ok answers the reboot-to-activate question and No answers the presets question. The activation
// is sent before the owner name, and the module's refusal ends the finalize with an error.
TEST_F(FinalizeTest, PendingUploadsAreActivatedFirstAndARefusalFailsTheFinalize) {
  start({});
  questions.answers = {Answer::Ok, Answer::No};
  m.newUserName = QStringLiteral("Organ Hall");
  m.EepromPending = true;
  m.EepromChecksum = 4711;  // not the sum of block 953: the module refuses it

  EXPECT_FALSE(BtnFinalizeClick(m));

  EXPECT_EQ(questions.messages.first(), "Firmware/EEPROM not activated. Click OK to ReBoot Zarvox.5 and activate firmware.");
  const QString reported = simLog();
  // Activation must come before the owner name in the simulator's log.
  EXPECT_LT(reported.indexOf("'8501=4711'"), reported.indexOf("'USR=\"Organ Hall\"'"));
  EXPECT_TRUE(out.messages.contains("ERROR: Zarvox responded ERR checksum"));
  EXPECT_EQ(out.messages.last(), "ERROR: Finalize failed!");
  // Even after the refusal, nothing is left marked pending.
  EXPECT_FALSE(m.anyPending());
}

TEST_F(FinalizeTest, ABoardQueryWithoutAnswerAfterwardsDoesNotFailTheFinalize) {
  // The simulator never answers 8204. The board read after finalizing only warns about it, and the
  // finalize still succeeds.
  start({"--ignore-query", "8204"});
  questions.answers = {Answer::No};
  EXPECT_TRUE(BtnFinalizeClick(m));
  EXPECT_EQ(out.messages.last(), "Done.");
  EXPECT_TRUE(out.messages.contains("WARNING: No answer to \"8204?\"; its field shows -1."));
  EXPECT_EQ(command("9940?"), "1");
}

TEST_F(FinalizeTest, ARefusedFinalizeIsNoSuccess) {
  // The simulator answers FIN with an error, which must turn into a failed finalize and a logged
  // error line.
  start({"--refuse", "FIN"});
  questions.answers = {Answer::No};
  EXPECT_FALSE(BtnFinalizeClick(m));
  EXPECT_EQ(out.messages.last(), "ERROR: Finalize failed!");
  EXPECT_TRUE(log.has("### ERROR: FIN=1 -> ERR refused"));
}

TEST_F(FinalizeTest, SdCardLinesSendTheirCommandAndTheirHints) {
  start({});
  const struct {
    int line;
    const char* command;
    bool reinitHint;
  } cases[] = {{1, "UPD0=1", true}, {3, "UPD2=1", true}, {4, "UPD3=1", false}, {6, "UPD5=1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    out.messages.clear();
    questions.answers = {Answer::Ok};
    EXPECT_TRUE(ComboBoxSDcardUpdateChange(m, c.line));
    EXPECT_TRUE(simLog().contains(QStringLiteral("'%1'").arg(c.command)));
    EXPECT_EQ(out.messages.first(), "Check Zarvox Display for current action.");
    EXPECT_EQ(out.messages.contains("Click \"ReInit\" to refresh values."), c.reinitHint);
    // The USB MIDI hint is for the MIDI link only.
    EXPECT_FALSE(out.messages.contains("If using USB MIDI, please close"));
  }
  const qsizetype before = simLog().size();
  questions.answers = {Answer::Cancel};
  EXPECT_FALSE(ComboBoxSDcardUpdateChange(m, 2));
  EXPECT_FALSE(simLog().mid(before).contains("UPD1"));
}

// Parameter 1005 is set to a non-default value first. Re-init must send RPE=0 before RLD=1, bring
// the value back, and finish by reading the board again.
TEST_F(FinalizeTest, ReInitReloadsTheDefaultsAndReadsTheBoard) {
  start({});
  command("1005=77");
  EXPECT_TRUE(BtnReInitClick(m));
  const QString reported = simLog();
  EXPECT_LT(reported.indexOf("'RPE=0'"), reported.indexOf("'RLD=1'"));
  EXPECT_NE(command("1005?"), "77");    // back to its default
  EXPECT_EQ(out.messages.first(), "");  // the field was emptied by the board read
  EXPECT_TRUE(out.messages.contains("Customer Name: Studio"));
}
