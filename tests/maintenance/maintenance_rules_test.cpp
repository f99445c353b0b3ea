// Maintenance rules that need no module: owner names, long-word files, script text, named
// actions, the preset field, the external updater, and what runs without a link.
#include "link/base/link_state.h"
#include "maintenance/dsp_update.h"
#include "maintenance/external_program.h"
#include "maintenance/finalize.h"
#include "maintenance/maintenance.h"
#include "maintenance/preset_backup.h"
#include "maintenance/reinit_reboot.h"
#include "maintenance/script_text.h"
#include "maintenance/zudiriza.h"
#include "shell/folders.h"
#include "shell/named_actions.h"
#include "tests/link/link_fixture.h"
#include "tests/maintenance/panel_recorder.h"
#include "tests/support/temp_files.h"
#include "tests/shell/scripted_questions.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// An ASSERT inside a void helper stops only the helper, so a failed open does not end the calling
// test.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

// Spaces at either end, double quotes, backslashes, tabs, CR and LF are removed. Inner spaces and
// non-ASCII letters stay. With its quotes gone, the typed FIN=1 stays inside the one quoted owner
// value.
TEST(OwnerName, CleanedToOneQuotedValue) {
  const struct {
    const char* typed;
    const char* sent;
  } cases[] = {
      {" Music Shop ", "Music Shop"},
      {"Music \"Shop\"", "Music Shop"},
      {"Evil\" ; FIN=1 \"", "Evil ; FIN=1"},
      {"Tab\tand\r\nlines", "Tabandlines"},
      {"back\\slash", "backslash"},
      {"", ""},
      {"Müller", "Müller"},
  };
  // fromUtf8 on both sides makes the umlaut compare as one character.
  for (const auto& c : cases) EXPECT_EQ(cleanOwnerName(QString::fromUtf8(c.typed)), QString::fromUtf8(c.sent)) << c.typed;
}

// With Connected false, re-init fails without sending its reset. It shows the same three lines as
// a failed board read.
TEST(ReInitWithoutLink, SendsNothingAndReportsTheFailedRead) {
  PanelRecorder out;
  Maintenance m(out);
  LogCapture log;
  linkState().Connected = false;
  EXPECT_FALSE(BtnReInitClick(m));
  EXPECT_FALSE(log.has("# Reset Peripherals"));
  EXPECT_EQ(out.messages, (QStringList{"", "ERROR: ReSync failed!", ""}));
  EXPECT_FALSE(m.PanelBusy());
}

// A size is accepted only if it is above 0, a multiple of 4, and at most 16384. The result is size
// / 4, so 16384 gives 4096 words, while 16388, 1001 and 0 are refused.
TEST(LongWordFile, SizesOutsideWholeWordsUpTo16KAreRefused) {
  QTemporaryDir dir;
  PanelRecorder out;
  Maintenance m(out);
  const struct {
    int size;
    int words;
  } cases[] = {{1000, 250}, {4, 1}, {16384, 4096}, {16388, -1}, {1001, -1}, {0, -1}};
  for (const auto& c : cases) {
    const QString path = writeFile(dir, QStringLiteral("z%1.dat").arg(c.size), pattern(c.size));
    EXPECT_EQ(ReadLongWordFile(m, path), c.words) << c.size;
  }
  EXPECT_EQ(ReadLongWordFile(m, dir.filePath("missing.dat")), -1);
  EXPECT_EQ(ReadLongWordFile(m, dir.path()), -1);  // a folder
  // Words are read little-endian: bytes 01 02 03 04 give 0x04030201, and FF 00 00 80 give
  // 0x800000FF.
  const QString path = writeFile(dir, "le.dat", QByteArray("\x01\x02\x03\x04\xFF\x00\x00\x80", 8));
  ASSERT_EQ(ReadLongWordFile(m, path), 2);
  EXPECT_EQ(LongWordBuffer()[0], 0x04030201u);
  EXPECT_EQ(LongWordBuffer()[1], 0x800000FFu);
}

// The kinds are 1 for "=", 2 for ">", 3 for "<" and 0 for none. Position is the operator's 1-based
// index: in "UPDATE EEPR IF > 5.53" the ">" sits at 0-based 15, giving 16. In "X IF > 1 = 2" the
// "=" at 1-based 10 wins over the earlier ">".
TEST(ScriptText, ConditionKindAndOperatorPosition) {
  const struct {
    const char* command;
    int kind, position;
  } cases[] = {
      {"UPDATE FIRMW IF < 5.52", 3, 17}, {"UPDATE FIRMW IF = 5.60", 1, 17},
      {"UPDATE EEPR IF > 5.53", 2, 16},  {"UPDATE FIRMW < 5.52", 0, 0},  // no IF
      {"UPDATE FIRMW IF", 0, 0},                                         // no operator
      {"X IF > 1 = 2", 1, 10},                                           // "=" is looked for first
  };
  for (const auto& c : cases) {
    const ScriptCondition got = ParseScriptCondition(QString::fromLatin1(c.command));
    EXPECT_EQ(got.kind, c.kind) << c.command;
    EXPECT_EQ(got.position, c.position) << c.command;
  }
}

// A CRLF ends a line once, and a last line without an end still counts. Three bare LFs are three
// lines, a NUL does not end a line, and a missing file gives 0.
TEST(ScriptText, CountTextLinesCountsALastLineWithoutItsEnd) {
  QTemporaryDir dir;
  const struct {
    QByteArray bytes;
    int lines;
  } cases[] = {{"", 0}, {"a\r\nb\r\n", 2}, {"a\nb", 2}, {"\n\n\n", 3}, {QByteArray("x\0y\n", 4), 1}};
  for (const auto& c : cases) {
    writeFile(dir.filePath("t.ini"), c.bytes);
    EXPECT_EQ(CountTextLines(dir.filePath("t.ini")), c.lines) << c.bytes.toStdString();
  }
  EXPECT_EQ(CountTextLines(dir.filePath("none.ini")), 0);
}

// Captions match with case and spaces ignored, so "HELP" matches both "Help" and " H elp". The
// main group's matches run, in the order added, even though the panel's Help was added first. A
// callback returning false gives Failed.
TEST(NamedActionsTest, FirstGroupWithTheCaptionWinsAndEveryMatchInItRuns) {
  NamedActions a;
  QStringList ran;
  a.add(NamedActions::PanelBitmapButtons, QStringLiteral("Help"), [&] { return ran << "panel help", true; });
  a.add(NamedActions::MainBitmapButtons, QStringLiteral("Help"), [&] { return ran << "main help", true; });
  a.add(NamedActions::MainBitmapButtons, QStringLiteral(" H elp"), [&] { return ran << "main help 2", true; });
  a.add(NamedActions::PanelBitmapButtons, QStringLiteral("Board Info"), [&] { return ran << "board", false; });
  a.addUnavailable(NamedActions::PanelBitmapButtons, QStringLiteral("Backup Voices"), QStringLiteral("no window"));

  EXPECT_EQ(a.press(QStringLiteral("HELP")).outcome, NamedActions::Outcome::Done);
  EXPECT_EQ(ran, (QStringList{"main help", "main help 2"}));
  EXPECT_EQ(a.press(QStringLiteral("BOARDINFO")).outcome, NamedActions::Outcome::Failed);
  const auto unavailable = a.press(QStringLiteral("BACKUPVOICES"));
  EXPECT_EQ(unavailable.outcome, NamedActions::Outcome::NotAvailable);
  EXPECT_EQ(unavailable.reason, "no window");
  // A caption that was never added is NotFound, not NotAvailable.
  EXPECT_EQ(a.press(QStringLiteral("BACKUPPRESETS")).outcome, NamedActions::Outcome::NotFound);
  a.clear(NamedActions::MainBitmapButtons);
  ran.clear();
  // Once the main group is cleared, the panel group's Help is the one that runs.
  a.press(QStringLiteral("HELP"));
  EXPECT_EQ(ran, (QStringList{"panel help"}));
}

// Text is trimmed and read as a whole number. Above 99 becomes 99, and a negative value becomes 1.
// Zero, empty text and any non-numeric text give 0.
TEST(PresetBackupField, LastPresetIsClampedAndZeroMeansNone) {
  const struct {
    const char* text;
    int last;
  } cases[] = {{"5", 5}, {" 7 ", 7}, {"99", 99}, {"100", 99}, {"150", 99}, {"-3", 1}, {"0", 0}, {"", 0}, {"abc", 0}, {"5x", 0}};
  for (const auto& c : cases) EXPECT_EQ(LastPresetFromField(QString::fromLatin1(c.text)), c.last) << c.text;
}

// A missing file and the script written with false both fail with "ERROR starting" and the bare
// file name. A folder also fails, but its message is not checked.
TEST(ExternalProgram, AMissingOrNonExecutableUpdaterIsReportedNotRun) {
  QTemporaryDir dir;
  PanelRecorder out;
  Maintenance m(out);
  const struct {
    QString path;
    const char* line;
  } cases[] = {
      {dir.filePath("DreamDFU"), "ERROR starting DreamDFU!"},
      {writeScript(dir, "plain", "exit 0", false), "ERROR starting plain!"},
      {dir.path(), nullptr},
  };
  for (const auto& c : cases) {
    out.messages.clear();
    EXPECT_FALSE(RunExternalAndWait(m, c.path, false)) << c.path.toStdString();
    if (c.line) {
      EXPECT_EQ(out.messages, QStringList{c.line});
    }
  }
  // A name with shell characters is a file name, never a command.
  const QString odd = writeScript(dir, "up;date", "exit 0");
  out.messages.clear();
  EXPECT_TRUE(RunExternalAndWait(m, odd, true));
  EXPECT_EQ(out.messages, QStringList{"up;date terminated."});
}

// With the stored updater path missing, a file dialog is asked for exactly once. With no file
// chosen, the update stops, and the last message names the missing path.
TEST(DspUpdateWithoutUpdater, AsksForItThenStops) {
  QTemporaryDir dir;
  PanelRecorder out;
  Maintenance m(out);
  ScriptedQuestions questions;
  m.setQuestions(&questions);
  folders().DreamDfuPath = dir.filePath("DreamDFU");
  EXPECT_FALSE(StartDspUpdate(m));
  ASSERT_EQ(questions.fileQuestions.size(), 1);
  // Asked for under this platform's name of the program, which the dialog's filter shows.
  EXPECT_EQ(questions.fileQuestions[0].title, "Please locate DreamDFU Updater Application:");
  EXPECT_EQ(questions.fileQuestions[0].proposedName, "DreamDFU");
  EXPECT_TRUE(questions.fileQuestions[0].filter.startsWith("DreamDFU (DreamDFU)"))
      << questions.fileQuestions[0].filter.toStdString();
  EXPECT_EQ(out.messages.last(), "ERROR: " + dir.filePath("DreamDFU") + " not found!");
}
