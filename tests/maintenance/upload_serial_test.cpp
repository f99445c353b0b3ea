// File block uploads over the serial link to the simulator, its flash read back from its
// state file after it stopped; with the module's faults on the way.
#include "link/base/link_state.h"
#include "link/serial/serial_line.h"
#include "maintenance/block_upload.h"
#include "maintenance/maintenance.h"
#include "tests/link/link_fixture.h"
#include "tests/link/sim_serial.h"
#include "tests/maintenance/panel_recorder.h"
#include "tests/maintenance/sim_flash.h"
#include "tests/support/link_reset.h"
#include "tests/support/sim_process.h"

#include <QTemporaryDir>
#include <algorithm>
#include <memory>

using namespace zarvox;
using namespace zarvox::test;

namespace {

constexpr int kFirmwareBlock = 992;

class SerialUploadTest : public ::testing::Test {
protected:
  void TearDown() override { resetLink(); }
  // A simulator keeping its memory in a state file, and the link to it open.
  bool startSim(const QStringList& faults) {
    sim = std::make_unique<SimProcess>(QStringList{"--state", dir.filePath("state.bin")} + faults);
    return sim->started() && openSimulator(*sim);
  }
  QString file(const QByteArray& data) {
    const QString path = dir.filePath(QStringLiteral("upload.bin"));
    return writeFile(path, data) ? path : QString();
  }
  // The flash from `block` on, `count` bytes, once the simulator has stopped.
  QByteArray storedFlash(int block, int count) {
    CloseFtdiDevice();
    if (sim->stop() != 0) return "simulator did not stop cleanly";
    return flashInStateFile(dir.filePath("state.bin"), qint64(block) * kBlock, count);
  }
  bool logged(const QString& prefix) const {
    return std::any_of(log.lines.begin(), log.lines.end(), [&prefix](const QString& l) { return l.startsWith(prefix); });
  }

  QTemporaryDir dir;
  std::unique_ptr<SimProcess> sim;
  LogCapture log;
  PanelRecorder out;
  Maintenance m{out};
};

TEST_F(SerialUploadTest, FirmwareSizedFileLandsExactlyAndReportsItsChecksum) {
  ASSERT_TRUE(startSim({}));
  const QByteArray data = randomBytes(131072, 99);

  const int checksum = UploadFileFtdi(m, file(data), kFirmwareBlock);

  EXPECT_EQ(checksum, imageSum(data));
  EXPECT_TRUE(out.messages.isEmpty()) << out.messages.join('|').toStdString();
  EXPECT_TRUE(log.has("131072 Bytes read from file " + dir.filePath("upload.bin")));
  EXPECT_TRUE(log.has("File Buffer Checksum: " + QString::number(imageSum(data))));
  for (int block = 992; block <= 1023; ++block) EXPECT_TRUE(log.has(QStringLiteral("# 4096 Bytes Block #%1 sent").arg(block)));
  EXPECT_EQ(log.lines.last(), "# Last block sent, upload finished.");
  EXPECT_FALSE(logged("# INFO:"));
  EXPECT_EQ(out.busyChanges, (std::vector<bool>{true, false}));
  EXPECT_EQ(out.progressMaximum, 131071);
  ASSERT_GE(out.progress.size(), 3u);
  EXPECT_EQ(out.progress.front(), 1000);  // right after the sync
  EXPECT_EQ(out.progress.back(), 0);
  EXPECT_EQ(out.progress[out.progress.size() - 2], 131072);
  // Progress follows the module's ACKs inside a block (bytes 0 to 128 confirmed), not whole blocks.
  EXPECT_NE(std::find(out.progress.begin(), out.progress.end(), 129), out.progress.end());
  EXPECT_EQ(storedFlash(kFirmwareBlock, 131072), data);
}

TEST_F(SerialUploadTest, AShortFileIsFilledWithFFToItsBlockEnd) {
  ASSERT_TRUE(startSim({}));
  const QByteArray data = randomBytes(5000, 7);
  EXPECT_EQ(UploadFileFtdi(m, file(data), 10), imageSum(data));
  EXPECT_EQ(storedFlash(10, 2 * kBlock), data + QByteArray(2 * kBlock - 5000, '\xFF'));
}

TEST_F(SerialUploadTest, ModuleFaultsThatRetriesMend) {
  const struct {
    const char* name;
    QStringList faults;
    const char* retryLine;  // shows the fault was met
  } cases[] = {
      // A withheld ACK inside a block: the module still waits for the block's bytes, so the
      // retry waits until it has given the block up (its default second, or 150 ms).
      {"dropped ACKs", {"--drop-ack-rate", "0.02", "--seed", "3"}, "# INFO: Waiting for the module to give up the broken block"},
      {"dropped ACKs, quick module",
       {"--drop-ack-rate", "0.02", "--seed", "3", "--receive-timeout", "150"},
       "# INFO: Waiting for the module to give up the broken block"},
      // The module's sum catches the altered byte, answers without its prompt, and keeps nothing.
      {"altered block byte", {"--corrupt-first-uploads", "1"}, "# INFO: Send Block Retry #1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(startSim(c.faults));
    log.lines.clear();
    out.messages.clear();
    const QByteArray data = randomBytes(3 * kBlock + 100, 21);

    EXPECT_EQ(UploadFileFtdi(m, file(data), 500), imageSum(data));

    EXPECT_TRUE(out.messages.isEmpty()) << out.messages.join('|').toStdString();
    EXPECT_TRUE(log.has(c.retryLine)) << log.lines.join('\n').toStdString();
    EXPECT_EQ(log.lines.last().toStdString(), "# Last block sent, upload finished.");
    EXPECT_EQ(storedFlash(500, 4 * kBlock), data + QByteArray(4 * kBlock - data.size(), '\xFF'));
    TearDown();
  }
}

TEST_F(SerialUploadTest, SilenceOrAPulledCableEndsWithMinusOneAndNamesTheStoredBlocks) {
  const struct {
    const char* name;
    QStringList faults;
  } cases[] = {
      // Quiet in the second block for longer than all four attempts wait.
      {"silence", {"--stall-upload-after", "5000", "--stall-upload-ms", "3000"}},
      {"lost link", {"--lose-link-after", "5000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(startSim(c.faults));
    log.lines.clear();
    out = PanelRecorder();

    EXPECT_EQ(UploadFileFtdi(m, file(randomBytes(4 * kBlock, 5)), 700), -1);

    EXPECT_EQ(out.messages, QStringList{"ERROR: FTDI Communication failed"});
    EXPECT_TRUE(log.has("# 4096 Bytes Block #700 sent"));
    EXPECT_FALSE(log.has("# 4096 Bytes Block #701 sent"));
    EXPECT_TRUE(log.has("# Upload stopped at block #701; blocks #700 to #700 were stored."))
        << log.lines.join('\n').toStdString();
    EXPECT_FALSE(log.has("# Last block sent, upload finished."));
    EXPECT_EQ(out.busyChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(out.progress.back(), 0);
    TearDown();
  }
}

TEST_F(SerialUploadTest, AStoreTheModuleRefusesFailsTheUpload) {
  ASSERT_TRUE(startSim({}));
  // Two blocks from the last one: the second would go to block 1024, which is none.
  EXPECT_EQ(UploadFileFtdi(m, file(randomBytes(2 * kBlock, 8)), 1023), -1);
  EXPECT_EQ(out.messages, QStringList{"ERROR: FTDI Communication failed"});
  EXPECT_TRUE(log.has("# INFO: Store Block Retry #3"));
  EXPECT_TRUE(log.has("ERR block out of range"));
  EXPECT_TRUE(log.has("# 4096 Bytes Block #1023 sent"));
  EXPECT_FALSE(log.has("# 4096 Bytes Block #1024 sent"));
  EXPECT_TRUE(log.has("# Upload stopped at block #1024; blocks #1023 to #1023 were stored."));
  EXPECT_FALSE(log.has("# Last block sent, upload finished."));
}

TEST_F(SerialUploadTest, VerifyReadsBackAndSendsADifferingBlockOnce) {
  const struct {
    const char* name;
    const char* spoiltStores;
    int result;  // 0: the checksum
  } cases[] = {{"the second store is whole", "1", 0}, {"it stays spoilt", "2", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(startSim({"--corrupt-stored-block", "601", "--corrupt-stored-times", c.spoiltStores}));
    log.lines.clear();
    out = PanelRecorder();
    m.verifyUploads = true;
    const QByteArray data = randomBytes(3 * kBlock, 13);

    const int result = UploadFileFtdi(m, file(data), 600);

    EXPECT_TRUE(log.has("# Reading the blocks back: the first 512 bytes of each are compared with the file"));
    EXPECT_TRUE(log.has("# WARNING: Block #601 differs from the file, sending it again"));
    EXPECT_TRUE(log.has("# Block #600 verified"));
    if (c.result == 0) {
      EXPECT_EQ(result, imageSum(data));
      EXPECT_TRUE(out.messages.isEmpty()) << out.messages.join('|').toStdString();
      EXPECT_TRUE(log.has("# Block #602 verified"));
      EXPECT_EQ(storedFlash(600, data.size()), data);
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(out.messages, QStringList{"ERROR: Verify failed at block #601"});
      EXPECT_FALSE(log.has("# Block #602 verified"));
      EXPECT_NE(storedFlash(600, data.size()), data);
    }
    EXPECT_EQ(out.busyChanges, (std::vector<bool>{true, false}));
    TearDown();
  }
}

}  // namespace
