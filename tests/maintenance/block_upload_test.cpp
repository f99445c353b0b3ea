// The upload image and its checksum, and files that are refused before anything is sent.
#include "link/sysex/sysex_messages.h"
#include "maintenance/block_upload.h"
#include "maintenance/maintenance.h"
#include "tests/link/link_fixture.h"
#include "tests/maintenance/panel_recorder.h"
#include "tests/maintenance/sim_flash.h"

#include <QDir>
#include <QTemporaryDir>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// Copies count bytes of the shared UploadBuffer, starting at offset from, so a slice of the loaded
// image can be compared with expected bytes.
QByteArray imageBytes(int from, int count) {
  return QByteArray(reinterpret_cast<const char*>(UploadBuffer().data()) + from, count);
}

}  // namespace

// Each case loads a file and checks four things: the file's bytes at the start, a run of 0xFF fill
// after them, the index of the image's last byte, and the checksum. The expected ends follow
// 4096-byte blocks, so 4096 bytes end at 4095, while 4097 or 5000 bytes need a second block and
// end at 8191. An empty file still gets one whole block of fill. Its checksum matches 4096 × 0xFF
// = 1044480 taken modulo 65536, which is 61440.
TEST(UploadImage, FileBytesThenFillToWholeBlocksAndTheirSum) {
  const struct {
    const char* name;
    QByteArray file;
    // Index of the image's last byte, not its length.
    int end;
    int checksum;  // -1: the sum of the file and its fill, counted here
  } cases[] = {
      {"5000 bytes", randomBytes(5000, 1), 8191, -1},
      {"empty", {}, 4095, 61440},
      {"one byte 01", QByteArray(1, '\x01'), 4095, 61186},
      {"one whole block", randomBytes(4096, 2), 4095, -1},
      {"one block and a byte", randomBytes(4097, 3), 8191, -1},
      {"largest", randomBytes(kMaxUploadFileSize, 4), kMaxUploadFileSize - 1, -1},
  };
  // One folder serves every case, and each case writes the same file name again.
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QStringLiteral("image.bin"));
    ASSERT_TRUE(writeFile(path, c.file));
    // What an earlier image left must not show through the fill.
    std::fill(UploadBuffer().begin(), UploadBuffer().end(), uint8_t(0x11));
    // A fresh recorder and Maintenance for each case keep one case's messages from being counted
    // in the next.
    PanelRecorder out;
    Maintenance m(out);

    // The returned count is the file's size, so a short read fails the case here.
    ASSERT_EQ(LoadFileImage(m, path), c.file.size());

    // Loading an image reports nothing to the panel; only refusals do.
    EXPECT_TRUE(out.messages.isEmpty());
    EXPECT_EQ(imageBytes(0, int(c.file.size())), c.file);
    // A full kBlock of 0xFF must follow the file, so any 0x11 left by the fill above would show up
    // here as a mismatch.
    EXPECT_EQ(imageBytes(int(c.file.size()), kBlock), QByteArray(kBlock, '\xFF'));
    EXPECT_EQ(ImageEnd(int(c.file.size())), c.end);
    // A negative checksum in the table selects the sum computed by imageSum over the file and its
    // fill.
    EXPECT_EQ(ImageChecksum(int(c.file.size())), c.checksum >= 0 ? c.checksum : imageSum(c.file));
  }
}

// Refusals happen before the link is touched: on an open in-memory cable nothing is written.
class UploadRefusalTest : public MemoryLinkTest {};

// Three kinds of unusable path: one byte over kMaxUploadFileSize, a path that does not exist, and
// a folder. Each is tried over both transports.
TEST_F(UploadRefusalTest, TooLargeMissingAndFolderAreRefusedNamingTheFile) {
  QTemporaryDir dir;
  const QString tooLarge = dir.filePath(QStringLiteral("firmware.bin"));
  ASSERT_TRUE(writeFile(tooLarge, QByteArray(kMaxUploadFileSize + 1, '\0')));
  const QString missing = dir.filePath(QStringLiteral("missing.bin"));
  const QString folder = dir.filePath(QStringLiteral("a folder"));
  ASSERT_TRUE(QDir().mkpath(folder));

  for (const QString& name : {tooLarge, missing, folder}) {
    for (const bool viaMidi : {false, true}) {
      SCOPED_TRACE((name + (viaMidi ? " over MIDI" : " over serial")).toStdString());
      PanelRecorder out;
      Maintenance m(out);
      // Clearing what the chip recorded means only this case's writes are compared below.
      chip->clearWritten();

      // Both entry points must refuse with -1 before anything is sent.
      const int result = viaMidi ? UploadFileMidi(m, name, 992, 4096) : UploadFileFtdi(m, name, 992);

      EXPECT_EQ(result, -1);
      ASSERT_EQ(out.messages.size(), 1);
      // The single message names the path and is followed by a colon and the reason.
      EXPECT_TRUE(out.messages[0].startsWith("ERROR: Cannot upload file " + name + ": ")) << out.messages[0].toStdString();
      EXPECT_EQ(chip->written(), QByteArray());
      // Busy must not be left set: either it never changed, or its last change cleared it.
      EXPECT_FALSE(m.PanelBusy());
      EXPECT_TRUE(out.busyChanges.empty() || out.busyChanges.back() == false);
    }
  }
}

// First an upload with the link closed must fail with one error. Then lengths of 0, -1 and 4097,
// all outside 1 to 4096, are refused for a valid file.
TEST_F(UploadRefusalTest, NoOpenLinkIsAnErrorAndALengthOutsideABlockIsRefused) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("small.bin"));
  ASSERT_TRUE(writeFile(file, randomBytes(100, 5)));
  PanelRecorder out;
  Maintenance m(out);
  CloseFtdiDevice();

  EXPECT_EQ(UploadFile(m, file, 992), -1);
  ASSERT_EQ(out.messages.size(), 1);
  EXPECT_TRUE(out.messages[0].startsWith("ERROR: ")) << out.messages[0].toStdString();

  for (const int length : {0, -1, 4097}) {
    // Cleared so each length must produce exactly one message of its own.
    out.messages.clear();
    EXPECT_EQ(UploadFileMidi(m, file, 992, length), -1) << length;
    ASSERT_EQ(out.messages.size(), 1);
    EXPECT_TRUE(out.messages[0].startsWith("ERROR: Cannot upload file " + file)) << out.messages[0].toStdString();
  }
  // Across the whole test nothing reached the chip.
  EXPECT_EQ(chip->written(), QByteArray());
}
