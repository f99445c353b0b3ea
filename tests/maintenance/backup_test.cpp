// Preset, voice and EEPROM backups against the simulator over the serial link, checked
// in the --state file the simulator writes when it stops.
#include "maintenance/eeprom_backup.h"
#include "shell/named_actions.h"
#include "maintenance/preset_backup.h"
#include "maintenance/script_runner.h"
#include "maintenance/update_procedures.h"
#include "maintenance/voice_backup.h"
#include "tests/maintenance/maintenance_sim.h"
#include "tests/maintenance/sim_flash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// A missing file and an empty one both give an empty array; where that matters, QFile::exists is
// checked separately.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Voice records are kVoiceRecord bytes each, laid out manual by manual from this block of the
// simulator's flash.
constexpr int kVoiceStoreBlock = 940;  // where the simulator keeps its voices
constexpr int kVoiceRecord = 16;

class BackupTest : public SerialMaintenanceTest {
protected:
  // Every backup file and the simulator's state file live in the temporary folder, so an invalid
  // folder stops the test before any simulator starts.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  // --state makes the simulator write its flash to the state file when it stops, which tests read
  // only after stopSim.
  void startWithState(QStringList args = {}) { start(args << QStringLiteral("--state") << statePath()); }
  QString statePath() const { return dir.filePath(QStringLiteral("module.state")); }
  QString path(const QString& name) const { return dir.filePath(name); }
  // Closes the link and stops the simulator, so its state file is complete.
  bool stopSim() {
    CloseFtdiDevice();
    return sim->stop() == 0;
  }
  // block counts in kBlock units, count in bytes.
  QByteArray stateFlash(int block, int count) const { return flashInStateFile(statePath(), qint64(block) * kBlock, count); }
  // What selecting each voice loads: the low 7 bits of its record's parameter bytes.
  QByteArray voiceValues() const {
    QByteArray values;
    // For each manual and voice, the first params.size() bytes of its record are taken, masked to
    // 7 bits; with 16 voices and manuals of 12, 12 and 16 parameters that is 640 bytes.
    const QByteArray store = stateFlash(kVoiceStoreBlock, 3 * kVoicesPerManual * kVoiceRecord);
    // An unreadable state file gives an empty result, so comparisons fail instead of indexing past
    // the data.
    if (store.isEmpty()) return {};
    for (int manual = 0; manual < 3; ++manual)
      for (int v = 0; v < kVoicesPerManual; ++v)
        for (int i = 0; i < voiceManuals()[manual].params.size(); ++i)
          values.append(char(store[(manual * kVoicesPerManual + v) * kVoiceRecord + i] & 0x7F));
    return values;
  }
  // Files the folder holds besides the state file: no half-written leftovers.
  QStringList leftovers() const {
    // QDir::Hidden counts dot-files too, so a hidden temporary file left by a failed save is seen.
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QStringLiteral("module.state"));
    return names;
  }
  QTemporaryDir dir;
};

}  // namespace

TEST_F(BackupTest, PresetFileHoldsEachBlocksStartThenFF) {
  const struct {
    const char* field;
    int last;
  } cases[] = {{"5", 5}, {"150", 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // Each pass starts its own simulator, and TearDown is called by hand at the end of the pass
    // before the next startWithState.
    startWithState();
    const QString file = path(QStringLiteral("presets.dat"));
    // Removing the file first means the size check below can only pass on a freshly written file.
    QFile::remove(file);
    questions.paths = {file};
    out = PanelRecorder();
    log.lines.clear();

    ASSERT_TRUE(BtnSavePresetsClick(m, QString::fromLatin1(c.field)));

    const QByteArray saved = readFile(file);
    // One 4096-byte record per preset, so 6 records for "5" and 100 for "150".
    ASSERT_EQ(saved.size(), (c.last + 1) * 4096);
    EXPECT_EQ(questions.fileQuestions.last().title, "Save DF Presets to DAT file:");
    EXPECT_EQ(questions.fileQuestions.last().proposedName, "presets.dat");
    EXPECT_EQ(out.messages, (QStringList{QStringLiteral("Save Presets 0..%1 to DAT File \"presets.dat\"").arg(c.last), "Done."}));
    EXPECT_EQ(out.progressMaximum, c.last);
    EXPECT_EQ(out.busyChanges, (std::vector<bool>{true, false}));
    EXPECT_TRUE(
        log.has(QStringLiteral("# Saved DAT file with %1 presets to file %2").arg(c.last).arg(QDir::toNativeSeparators(file))));
    // The last block read is 800 + last, so preset k lives in block 800 + k.
    EXPECT_TRUE(log.has(QStringLiteral("# DF Block %1 received").arg(800 + c.last)));
    ASSERT_TRUE(stopSim());
    for (int k = 0; k <= c.last; ++k) {
      const QByteArray record = saved.mid(k * 4096, 4096);
      const QByteArray block = stateFlash(800 + k, 512);
      ASSERT_EQ(block.size(), 512);
      // Each record holds the block's first 512 bytes, the part a link read sees, followed by 3584
      // bytes of 0xFF to fill 4096.
      ASSERT_EQ(record.left(512), block) << "preset " << k;
      ASSERT_EQ(record.mid(512), QByteArray(3584, '\xFF')) << "preset " << k;
    }
    // The records differ: each is its own block, not a stale buffer.
    EXPECT_NE(saved.left(512), saved.mid(4096, 512));
    TearDown();
  }
}

TEST_F(BackupTest, PresetCountMissingShowsTheBoxAndReadsNothing) {
  startWithState();
  // An empty, zero or non-numeric field all count as no number.
  for (const char* field : {"", "0", "none"}) {
    SCOPED_TRACE(field);
    questions = ScriptedQuestions();
    EXPECT_FALSE(BtnSavePresetsClick(m, QString::fromLatin1(field)));
    EXPECT_EQ(questions.messages, QStringList{"Please specify number of presets to be saved (1..99)!"});
    EXPECT_EQ(questions.icons, QList<BoxIcon>{BoxIcon::Error});
    EXPECT_TRUE(questions.fileQuestions.isEmpty());
  }
  // No block read was requested and the busy lamp was never switched.
  EXPECT_FALSE(simLog().contains("8702="));
  EXPECT_TRUE(out.busyChanges.empty());
}

TEST_F(BackupTest, AFailingBlockReadStopsTheBackupNamingThePresetAndKeepsTheOldFile) {
  // The simulator fails the read of block 803, which is preset 3.
  startWithState({QStringLiteral("--fail-block-read"), QStringLiteral("803")});
  const QString existing = path(QStringLiteral("presets.dat"));
  ASSERT_TRUE(writeFile(existing, "the previous backup"));
  const QString fresh = path(QStringLiteral("new.dat"));
  // Both an existing target and a fresh name are tried: the old content must survive and no new
  // file may appear.
  for (const QString& file : {existing, fresh}) {
    SCOPED_TRACE(file.toStdString());
    out = PanelRecorder();
    EXPECT_FALSE(SavePresetBackup(m, 5, file));
    EXPECT_TRUE(out.messages.contains("ERROR: Preset 3 (block 803) could not be read; no file written."))
        << out.messages.join('|').toStdString();
    EXPECT_FALSE(out.messages.contains("Done."));
    EXPECT_EQ(out.busyChanges, (std::vector<bool>{true, false}));
  }
  EXPECT_EQ(readFile(existing), "the previous backup");
  EXPECT_FALSE(QFile::exists(fresh));
  // Only the previous file remains, so the failed saves left no partial file behind.
  EXPECT_EQ(leftovers(), QStringList{"presets.dat"});
  EXPECT_TRUE(log.has("### ERROR: Checksum failed!"));
  // Nothing past the failed preset was asked for.
  EXPECT_FALSE(simLog().contains("8702=804"));
}

TEST_F(BackupTest, RestorePresetsBringsTheBlocksBack) {
  startWithState();
  const QString file = path(QStringLiteral("presets.dat"));
  // A count of 3 saves presets 0..3, four records.
  ASSERT_TRUE(SavePresetBackup(m, 3, file));
  const QByteArray saved = readFile(file);
  ASSERT_EQ(saved.size(), 4 * 4096);
  // Initialised presets read as erased flash.
  EXPECT_EQ(command(QStringLiteral("DFI=1")), "1");
  ASSERT_TRUE(ReadFlashBlock(801));
  ASSERT_EQ(linkState().BlockReceiveBuffer[0], 0xFF);

  questions.paths = {file};
  questions.answers = {Answer::Ok};
  out = PanelRecorder();
  EXPECT_TRUE(BtnRestorePresetsClick(m));
  // The question counts the file's four records as presets over blocks 800 to 803, while the
  // message below reports the 3 given when saving.
  EXPECT_EQ(questions.messages.last(), "Restore Presets will overwrite 4 presets (blocks 800 to 803) on the module. Go on?");
  EXPECT_TRUE(out.messages.contains("File contains 3 presets")) << out.messages.join('|').toStdString();
  EXPECT_EQ(questions.fileQuestions.last().title, "Open Preset Block DAT File:");
  ASSERT_TRUE(stopSim());
  // The four whole blocks now equal the file byte for byte, the 0xFF fill included.
  EXPECT_EQ(stateFlash(800, 4 * 4096), saved);
}

TEST_F(BackupTest, AnImpossibleOutputPathFailsBeforeReadingAndWritesNothing) {
  startWithState();
  ASSERT_TRUE(writeFile(path(QStringLiteral("plain.txt")), "a file, not a folder"));
  // Paths under a plain file, in a missing folder, and the folder itself cannot be written.
  QStringList impossible = {path(QStringLiteral("plain.txt/presets.dat")), path(QStringLiteral("missing/presets.dat")),
                            dir.path()};
  // A folder without write permission stops everyone but root.
  const QString locked = path(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkdir(locked));
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  // Root passes permission checks, so the locked folder counts only for other users.
  if (geteuid() != 0) impossible << locked + QStringLiteral("/presets.dat");
  for (const QString& file : impossible) {
    SCOPED_TRACE(file.toStdString());
    out = PanelRecorder();
    EXPECT_FALSE(SavePresetBackup(m, 1, file));
    ASSERT_FALSE(out.messages.isEmpty());
    EXPECT_TRUE(out.messages.last().startsWith("ERROR: Could not write")) << out.messages.join('|').toStdString();
    EXPECT_FALSE(out.messages.contains("Done."));
    EXPECT_EQ(out.busyChanges, (std::vector<bool>{true, false}));
    out = PanelRecorder();
    EXPECT_FALSE(SaveVoiceBackup(m, file));
    // The voice backup gives only one message, without a progress header.
    EXPECT_EQ(out.messages.size(), 1) << out.messages.join('|').toStdString();
    EXPECT_FALSE(SaveEepromImage(m, file));
  }
  // Nothing was read for a file that could not be made, and nothing was left behind.
  const QString report = simLog();
  // The preset block read, the voice select and the EEPROM read never reached the simulator.
  for (const char* read : {"8702=", "1269=", "8701="}) EXPECT_FALSE(report.contains(read)) << read;
  EXPECT_EQ(leftovers(), QStringList{"plain.txt"});
  EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
  // Write permission comes back so QTemporaryDir can remove the folder.
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(BackupTest, VoiceScriptRestoresEveryVoiceIntoAChangedModule) {
  startWithState();
  const QString file = path(QStringLiteral("drawbar_voices.ini"));
  questions.paths = {file};
  ASSERT_TRUE(BtnSaveVoicesClick(m));
  const QByteArray script = readFile(file);
  ASSERT_TRUE(script.endsWith("\r\n/ \r\n"));
  QList<QByteArray> lines = script.split('\n');
  ASSERT_EQ(lines.takeLast(), "");
  // Each voice takes a comment, a select, one line per parameter and a store: 16 * 15 + 16 * 15 +
  // 16 * 19 = 784, plus the header and the closing "/ " line gives 786, and 48 voice comments plus
  // those two give 50.
  ASSERT_EQ(lines.size(), 786);
  int comments = 0;
  for (const QByteArray& line : lines) {
    ASSERT_TRUE(line.endsWith('\r')) << line.toStdString();
    comments += line.startsWith('/') ? 1 : 0;
  }
  EXPECT_EQ(comments, 50);
  EXPECT_TRUE(lines[0].startsWith("/ All Voices, Date: "));
  EXPECT_EQ(lines[1], "/ Upper Voice #0\r");
  EXPECT_EQ(lines[2], "1269=0\r");
  EXPECT_TRUE(lines[3].startsWith("1000="));
  EXPECT_EQ(lines[15], "901=0\r");
  EXPECT_EQ(lines[16 * 15 + 1], "/ Lower Voice #0\r");
  EXPECT_EQ(lines[2 * 16 * 15 + 1 + 18], "903=0\r");
  EXPECT_EQ(out.messages, (QStringList{"Save Voices 0..15 to INI file \"drawbar_voices.ini\"", "Done."}));
  // Voice 0 of each manual is selected again at the end.
  const QString report = simLog();
  // The third manual's last select must come after its last store, voice 15's.
  EXPECT_GT(report.lastIndexOf("'1271=0'"), report.lastIndexOf("'903=15'")) << report.right(2000).toStdString();
  ASSERT_TRUE(stopSim());
  const QByteArray before = voiceValues();
  ASSERT_EQ(before.size(), 16 * (12 + 12 + 16));

  // A second run of the module: some voices of each manual changed and stored.
  startWithState();
  // On each manual voices 0, 7 and 15 get one parameter set to (voice * 5 + 3) % 128, that is 3,
  // 38 and 78, and are stored.
  for (const auto& [select, store, param] : {std::tuple{1269, 901, 1000}, {1270, 902, 1020}, {1271, 903, 1074}})
    for (int voice : {0, 7, 15}) {
      command(QStringLiteral("%1=%2").arg(select).arg(voice));
      command(QStringLiteral("%1=%2").arg(param).arg((voice * 5 + 3) % 128));
      command(QStringLiteral("%1=%2").arg(store).arg(voice));
    }
  ASSERT_TRUE(stopSim());
  ASSERT_NE(voiceValues(), before);

  startWithState();
  NamedActions actions;
  // The runner plays the saved script's lines back to the module.
  ScriptRunner runner(m, actions);
  questions.paths = {file};
  out = PanelRecorder();
  EXPECT_TRUE(BtnRestoreVoicesClick(m, runner));
  EXPECT_TRUE(out.messages.contains("Running script \"drawbar_voices.ini\" (786 lines)")) << out.messages.join('|').toStdString();
  ASSERT_TRUE(stopSim());
  // After the script every voice matches the first run again.
  EXPECT_EQ(voiceValues(), before);
}

TEST_F(BackupTest, EepromImageIsTheModulesAndAFailedReadKeepsTheOldFile) {
  startWithState();
  const QString file = path(QStringLiteral("eeprom_new.bin"));
  questions.paths = {file};
  ASSERT_TRUE(BtnGetSaveEEPROMblockClick(m));
  EXPECT_EQ(out.messages, (QStringList{"Saving EEPROM to BIN file (advanced func)...", "Done."}));
  EXPECT_EQ(out.busyChanges, (std::vector<bool>{true, false}));
  const QByteArray saved = readFile(file);
  ASSERT_TRUE(stopSim());
  // The saved image is exactly the module's 4096-byte EEPROM from the state file.
  EXPECT_EQ(saved, eepromInStateFile(statePath()));
  ASSERT_EQ(saved.size(), 4096);

  // The module refuses the read: the file from before stays as it was.
  startWithState({QStringLiteral("--refuse"), QStringLiteral("8701")});
  out = PanelRecorder();
  EXPECT_FALSE(SaveEepromImage(m, file));
  EXPECT_TRUE(out.messages.contains("ERROR: EEPROM could not be read; no file written.")) << out.messages.join('|').toStdString();
  EXPECT_FALSE(out.messages.contains("Done."));
  EXPECT_EQ(readFile(file), saved);

  // Cancelling the replace question leaves the busy lamp off and the file alone.
  questions.paths = {file};
  questions.answers = {Answer::Cancel};
  out = PanelRecorder();
  EXPECT_FALSE(BtnGetSaveEEPROMblockClick(m));
  EXPECT_EQ(questions.messages.last(), "File exists. Replace?");
  // Even a cancelled replace switches the busy lamp on and off again.
  EXPECT_EQ(out.busyChanges, (std::vector<bool>{true, false}));
  EXPECT_EQ(readFile(file), saved);
}
