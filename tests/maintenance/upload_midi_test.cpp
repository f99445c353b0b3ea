// File block uploads over MIDI to the simulator on a JACK server of the test's own.
#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "link/midi/midi_ports.h"
#include "link/midi_port_management.h"
#include "link/serial/serial_line.h"
#include "maintenance/block_upload.h"
#include "maintenance/maintenance.h"
#include "tests/link/link_fixture.h"
#include "tests/maintenance/panel_recorder.h"
#include "tests/maintenance/sim_flash.h"
#include "tests/support/jack_server.h"
#include "tests/support/link_reset.h"
#include "tests/support/scripted_chooser.h"
#include "tests/support/sim_process.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// Each test gets its own JACK server and temporary directory. Members are destroyed in reverse
// order, so `m`, `out`, `log` and the simulator go before `dir` and the server `jack`.
class MidiUploadTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(jack.started());
    // Set in SetUp, so it is in place before `startSim` opens any MIDI port.
    qputenv("ZARVOX_MIDI_API", "jack");
  }
  // Resets both the serial and the MIDI side, so a test that failed half way leaves no open port
  // for the next one.
  void TearDown() override { resetLink(LinkPorts::SerialAndMidi); }
  void closeLink() {
    // Used before `sim->stop()` and at the end of a case, so the simulator is not stopped while
    // this process still holds its ports.
    CloseMidiPorts();
    // libjack must let go of this test's server before it stops.
    MidiInputPorts().Release();
    MidiOutputPorts().Release();
  }
  bool startSim(const QStringList& options) {
    // The state file sits in the test's directory, so `storedFlash` and `flashInStateFile` can
    // read the flash after the simulator has exited; `options` are appended after the fixed
    // arguments.
    sim = std::make_unique<SimProcess>(QStringList{"--midi", "--state", dir.filePath("state.bin")} + options);
    ScriptedChooser chooser;
    // If the process did not start, `ConnectDevice` is never called and the result is false.
    return sim->started() && ConnectDevice(chooser);
  }
  QString file(const QByteArray& data) {
    const QString path = dir.filePath(QStringLiteral("upload.bin"));
    // On a failed write an empty path is returned, and the upload is then given no file.
    return writeFile(path, data) ? path : QString();
  }
  // The flash from `block` on, `count` bytes, once the simulator has stopped.
  QByteArray storedFlash(int block, int count) {
    closeLink();
    // A non-zero exit returns this text as the flash, so the caller's `EXPECT_EQ` fails and prints
    // it.
    if (sim->stop() != 0) return "simulator did not stop cleanly";
    return flashInStateFile(dir.filePath("state.bin"), qint64(block) * kBlock, count);
  }

  JackServer jack;
  QTemporaryDir dir;
  std::unique_ptr<SimProcess> sim;
  LogCapture log;
  PanelRecorder out;
  // Declared after `out`, so the recorder exists before `m` is built with it.
  Maintenance m{out};
};

TEST_F(MidiUploadTest, FirmwareSizedFileLandsExactlyAndReportsItsChecksum) {
  ASSERT_TRUE(startSim({}));
  // 131072 bytes at block 992 fill blocks 992 to 1023, 32 blocks of 4096, ending at the last block
  // the module has.
  const QByteArray data = randomBytes(131072, 98);

  const int checksum = UploadFile(m, file(data), 992);  // the open link is MIDI

  EXPECT_EQ(checksum, imageSum(data));
  EXPECT_TRUE(out.messages.isEmpty()) << out.messages.join('|').toStdString();
  for (int block = 992; block <= 1023; ++block) EXPECT_TRUE(log.has(QStringLiteral("# 4096 Bytes Block #%1 sent").arg(block)));
  EXPECT_EQ(log.lines.last(), "# Last block sent, upload finished.");
  EXPECT_EQ(out.busyChanges, (std::vector<bool>{true, false}));
  // The maximum is the byte count minus one (131072 - 1), and progress is set back to 0 once the
  // upload ends.
  EXPECT_EQ(out.progressMaximum, 131071);
  EXPECT_EQ(out.progress.back(), 0);
  EXPECT_EQ(storedFlash(992, 131072), data);
}

TEST_F(MidiUploadTest, ShorterLengthsSendTheChunksUpToTheLengthAndStoreThatMany) {
  const struct {
    int length;
    int chunksPerBlock;
  } cases[] = {{2048, 65}, {512, 17}, {4096, 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // Each case starts a new simulator on the same state path; `--verbose` makes it write the
    // report that is parsed below.
    ASSERT_TRUE(startSim({"--verbose"}));
    const QByteArray data = randomBytes(2 * kBlock, 31);
    ASSERT_EQ(UploadFileMidi(m, file(data), 800, c.length), imageSum(data));
    closeLink();
    ASSERT_EQ(sim->stop(), 0);

    // The simulator reports every request it answered; chunk messages carry their index.
    const QString report = QString::fromLocal8Bit(sim->errorOutput());
    // Static, so the pattern is compiled once for all cases; group 1 is the chunk index as two hex
    // digits.
    static const QRegularExpression chunk(QStringLiteral("midi: F0 00 20 04 33 20 ([0-9A-F]{2}) "));
    std::vector<int> indexes;
    for (auto it = chunk.globalMatch(report); it.hasNext();) indexes.push_back(it.next().captured(1).toInt(nullptr, 16));
    ASSERT_EQ(int(indexes.size()), 2 * c.chunksPerBlock);
    // Indexes restart at 0 with each block. With 17 chunks, entry 17 is expected to be 0 and entry
    // 18 to be 1.
    for (int i = 0; i < int(indexes.size()); ++i) EXPECT_EQ(indexes[size_t(i)], i % c.chunksPerBlock) << i;
    EXPECT_TRUE(log.has(QStringLiteral("# %1 Bytes Block #801 sent").arg(c.length)));

    // Read directly rather than through `storedFlash`, because the link is already closed and the
    // simulator already stopped above. Only the first `length` bytes of each block are compared.
    const QByteArray flash = flashInStateFile(dir.filePath("state.bin"), 800LL * kBlock, 2 * kBlock);
    for (int block = 0; block < 2; ++block)
      EXPECT_EQ(flash.mid(block * kBlock, c.length), data.mid(block * kBlock, c.length)) << block;
    // Without this, the next case's simulator would start from this case's flash.
    QFile::remove(dir.filePath("state.bin"));
  }
}

TEST_F(MidiUploadTest, DroppedRepliesAreAskedAgainAndTheUploadStaysExact) {
  // This rate and seed drop a few of the module's replies during the upload.
  ASSERT_TRUE(startSim({"--drop-rate", "0.01", "--seed", "4"}));
  // Cleared so the timeout warning checked below can only come from the upload, not from the
  // connect.
  log.lines.clear();
  const QByteArray data = randomBytes(2 * kBlock, 41);

  EXPECT_EQ(UploadFileMidi(m, file(data), 300, 4096), imageSum(data));

  EXPECT_TRUE(log.has("### WARNING: SysEx Response Timeout!")) << "no reply was dropped; change the seed";
  EXPECT_TRUE(out.messages.isEmpty()) << out.messages.join('|').toStdString();
  EXPECT_EQ(storedFlash(300, 2 * kBlock), data);
}

TEST_F(MidiUploadTest, AModuleThatFallsSilentIsStuckAndNothingIsReportedDone) {
  // Enough for the connect and one block and a half of 8-byte status replies.
  ASSERT_TRUE(startSim({"--silent-after", "1800"}));
  log.lines.clear();

  EXPECT_EQ(UploadFileMidi(m, file(randomBytes(4 * kBlock, 6)), 400, 4096), -1);

  EXPECT_EQ(out.messages, (QStringList{"ERROR: MIDI SysEx stuck.", "Power cycle may be required!"}));
  EXPECT_TRUE(log.has("# 4096 Bytes Block #400 sent"));
  EXPECT_FALSE(log.has("# 4096 Bytes Block #401 sent"));
  // Block 401 was not finished, so the stored range names block 400 alone.
  EXPECT_TRUE(log.has("# Upload stopped at block #401; blocks #400 to #400 were stored.")) << log.lines.join('\n').toStdString();
  EXPECT_FALSE(log.has("# Last block sent, upload finished."));
  EXPECT_EQ(out.busyChanges, (std::vector<bool>{true, false}));
  EXPECT_EQ(out.progress.back(), 0);
}

TEST_F(MidiUploadTest, AWriteTheModuleRefusesIsTriedFourTimesThenFailsTheUpload) {
  ASSERT_TRUE(startSim({}));
  log.lines.clear();
  // The second block would go to block 1024, which the module does not have.
  EXPECT_EQ(UploadFileMidi(m, file(randomBytes(2 * kBlock, 9)), 1023, 4096), -1);
  EXPECT_EQ(out.messages, QStringList{"ERROR: MIDI Communication failed"});
  EXPECT_TRUE(log.has("# Status (SysEx): <1> [ CmdErr ]"));
  // Retry #3 is the fourth attempt at the write to block 1024.
  EXPECT_TRUE(log.has("# INFO: Write Block Retry #3"));
  EXPECT_TRUE(log.has("# Upload stopped at block #1024; blocks #1023 to #1023 were stored."));
}

TEST_F(MidiUploadTest, VerifyReadsTheWrittenLengthBackAndSendsADifferingBlockOnce) {
  const struct {
    int length;
    const char* spoiltStores;
    bool ok;
  } cases[] = {{4096, "1", true}, {2048, "1", true}, {256, "1", true}, {4096, "2", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 bytes, %2 spoilt").arg(c.length).arg(c.spoiltStores).toStdString());
    ASSERT_TRUE(startSim({"--corrupt-stored-block", "201", "--corrupt-stored-times", c.spoiltStores}));
    log.lines.clear();
    // Recorder and log are cleared per case, so each case checks only its own messages and busy
    // changes.
    out = PanelRecorder();
    m.verifyUploads = true;
    const QByteArray data = randomBytes(3 * kBlock, 17);

    const int result = UploadFileMidi(m, file(data), 200, c.length);

    // The compared length is capped at 512: 4096 and 2048 compare 512 bytes, and 256 compares 256.
    EXPECT_TRUE(log.has(QStringLiteral("# Reading the blocks back: the first %1 bytes of each are compared with the file")
                            .arg(std::min(512, c.length))));
    EXPECT_TRUE(log.has("# WARNING: Block #201 differs from the file, sending it again"));
    EXPECT_TRUE(log.has("# Block #200 verified"));
    if (c.ok) {
      EXPECT_EQ(result, imageSum(data));
      EXPECT_TRUE(out.messages.isEmpty()) << out.messages.join('|').toStdString();
      const QByteArray flash = storedFlash(200, data.size());
      for (int block = 0; block < 3; ++block)
        EXPECT_EQ(flash.mid(block * kBlock, c.length), data.mid(block * kBlock, c.length)) << block;
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(out.messages, QStringList{"ERROR: Verify failed at block #201"});
      // Only the link is closed here; the next case's `startSim` replaces `sim`.
      closeLink();
    }
    QFile::remove(dir.filePath("state.bin"));
  }
}

}  // namespace
