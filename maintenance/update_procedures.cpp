/*
 * Checks an update file's size and uploads it to the module's blocks over MIDI or FTDI, for each
 * kind of file the update menu offers. Each Update function writes its lines to the message field
 * and refuses a file of the wrong size before anything is sent. Every upload goes through one
 * helper that stores the checksum in m.LastUploadChecksum. Firmware, EEPROM and FPGA uploads also
 * set their kind's pending mark and checksum, which the panel reads to offer Activate. With shadow
 * use on a board with shadow memory, FPGA and scan driver files go to a shadow area first and are
 * copied into place once the module's checksum matches.
 */
#include "maintenance/update_procedures.h"
#include "shell/long_operation.h"

#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/command_layer.h"
#include "maintenance/block_upload.h"
#include "maintenance/maintenance.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

namespace zarvox {
namespace {

// Sizes in bytes. The exact ones must match; the Min ones are lower limits whose upper limit is
// kMaxUploadFileSize.
constexpr qint64 kFirmwareSize = 131072;
constexpr qint64 kEepromSize = 4096;
constexpr qint64 kFpgaMinSize = 800000;
constexpr qint64 kScanDriverSize = 8192;
constexpr qint64 kWavesetSize = 16384;
constexpr qint64 kTaperingSize = 4096;
constexpr qint64 kFirSize = 2048;
constexpr qint64 kPresetMinSize = 4096;
// Bytes per block for the two kinds that do not use kUploadBlockSize. upload passes them on to the
// MIDI upload only, since the FTDI upload takes no block size.
constexpr int kFirBytesPerBlock = 2048;
constexpr int kPresetBytesPerBlock = 512;

// A shadow-area copy: the query's time-out, the copy's, and the lines that name the kind.
struct ShadowArea {
  const char* command;
  int queryMs;
  int copyMs;
  const char* logLine;
  const char* notUpdated;
};
// The command text is sent with "?" to ask for the shadow checksum, and with "=" and that checksum
// to copy. Both time-outs are in milliseconds.
constexpr ShadowArea kFpgaShadow{"8520", 10000, 30000, "# FPGA image copied from shadow mem", "FPGA not updated!"};
constexpr ShadowArea kScanShadow{"8521", 1500, 3500, "# Scan Driver copied from shadow mem", "Scan Driver not updated!"};

// The size rule of a kind; files beyond the upload buffer are refused with the others,
// since their end would never reach the module.
bool sizeOk(Maintenance& m, const QString& path, qint64 minimum, qint64 maximum) {
  const qint64 size = FileSizeOrZero(path);
  // The size > 0 test also refuses a missing path or a folder, for which FileSizeOrZero gives 0.
  if (size >= minimum && size <= maximum && size > 0) return true;
  m.addMessage(QStringLiteral("ERROR: File not found or size does not match!"));
  const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
  const QString needs =
      minimum == maximum ? QStringLiteral("%1 bytes").arg(minimum) : QStringLiteral("%1 to %2 bytes").arg(minimum).arg(maximum);
  const QFileInfo info(path);
  // Tells apart the three cases that the size alone cannot, since a folder and a missing path both
  // give 0.
  const QString what = info.isFile()  ? QStringLiteral("is %1 bytes").arg(size)
                       : info.isDir() ? QStringLiteral("is a folder")
                                      : QStringLiteral("was not found");
  m.addMessage(QStringLiteral("\"%1\" %2; this kind of file needs %3.").arg(shown, what, needs));
  // The log says it too, for whoever reads the log alone.
  if (!info.isFile())
    LogLine(QStringLiteral("### ERROR: %1: no such file").arg(info.absoluteFilePath()));
  else
    LogLine(QStringLiteral("### ERROR: %1: %2 bytes, %3 to %4 expected")
                .arg(info.absoluteFilePath())
                .arg(size)
                .arg(minimum)
                .arg(maximum));
  return false;
}
bool sizeIs(Maintenance& m, const QString& path, qint64 size) { return sizeOk(m, path, size, size); }

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

// The upload of UploadAtBlock without its lines; the checksum or -1.
int upload(Maintenance& m, const QString& path, int firstBlock, int bytesPerBlock) {
  // Held for the whole upload; the panel's state timer shows its Cancel button from
  // LongOperation::running().
  const LongOperation operation("An update");
  const auto& s = linkState();
  int result = -1;
  if (s.MidiOpen) result = UploadFileMidi(m, path, firstBlock, bytesPerBlock);
  // If both links are open, both uploads run and the FTDI checksum is the one kept. With neither
  // open the result stays -1.
  if (s.FtdiOpen) result = UploadFileFtdi(m, path, firstBlock);
  // Stored on failure too, so a shadow copy after a failed upload compares against -1 and refuses.
  m.LastUploadChecksum = result;
  return result;
}

bool shadowCopy(Maintenance& m, const ShadowArea& area) {
  // Busy for both the query and the copy, and cleared on both ways out. For the FPGA the two
  // time-outs can add up to 10 s plus 30 s.
  m.SetBusy(true);
  QString reply;
  const bool asked = SendCmd(QString::fromLatin1(area.command) + u'?', area.queryMs, reply);
  bool number = false;
  int sum = reply.trimmed().toInt(&number);
  // A reply that is no number counts as -1. The check below also requires a sum of 0 or more, so
  // such a reply can never match.
  if (!number) sum = -1;
  // The copy runs only if the module reports the very checksum the last upload returned. For
  // example, after an upload that gave 51234, the reply must be 51234, and the copy command then
  // carries "=51234".
  if (asked && sum == m.LastUploadChecksum && sum >= 0) {
    m.addMessage(QStringLiteral("Shadow Flash Checksum match OK: ") + reply);
    QString copyReply;
    const bool copied =
        SendCmd(QString::fromLatin1(area.command) + u'=' + QString::number(m.LastUploadChecksum), area.copyMs, copyReply);
    if (copied) {
      LogLine(QString::fromLatin1(area.logLine));
    } else {
      m.addMessage(QStringLiteral("ERROR: Zarvox responded ") + copyReply);
      m.addMessage(QString::fromLatin1(area.notUpdated));
    }
    m.SetBusy(false);
    return copied;
  }
  m.addMessage(QStringLiteral("ERROR: Shadow Flash Checksum FAILED, is: ") + reply);
  m.addMessage(QStringLiteral("File Checksum is: ") + QString::number(m.LastUploadChecksum));
  m.addMessage(QString::fromLatin1(area.notUpdated));
  m.SetBusy(false);
  return false;
}

// The files of a series lie in one folder; the first failure ends it without a line.
// A folder given itself is that folder, not its parent's series.
bool series(const QString& anyFile, int count, const std::function<bool(const QString&, int)>& one,
            const std::function<QString(int)>& name) {
  const QFileInfo given(anyFile);
  // A folder picked instead of a file is used itself. A file stands for its own folder, and its
  // name plays no further part.
  const QDir folder = given.isDir() ? QDir(anyFile) : given.dir();
  for (int i = 0; i < count; ++i)
    if (!one(folder.filePath(name(i)), i)) return false;
  return true;
}

}  // namespace

qint64 FileSizeOrZero(const QString& path) {
  const QFileInfo file(path);
  // Gives 0 for a folder or a missing path, which sizeOk refuses for every kind.
  return file.isFile() ? file.size() : 0;
}

bool UploadAtBlock(Maintenance& m, const QString& path, int firstBlock, int bytesPerBlock) {
  m.addMessage({});
  if (upload(m, path, firstBlock, bytesPerBlock) < 0) {
    m.addMessage(QStringLiteral("ERROR: Transfer failed!"));
    return false;
  }
  m.addMessage(QStringLiteral("Done."));
  return true;
}

bool UpdateFirmware(Maintenance& m, const QString& path) {
  // Cleared first, so a refused or failed upload leaves no earlier firmware waiting for
  // activation.
  m.FirmwarePending = false;
  m.FirmwareChecksum = -1;
  m.addMessage({});
  if (!sizeIs(m, path, kFirmwareSize)) return false;
  // On success this checksum is kept as FirmwareChecksum, together with the pending mark.
  const int sum = upload(m, path, kFirmwareFirstBlock, kUploadBlockSize);
  if (sum < 0) {
    m.addMessage(QStringLiteral("ERROR: Transfer failed!"));
    return false;
  }
  m.FirmwarePending = true;
  m.FirmwareChecksum = sum;
  return true;
}

bool UpdateEeprom(Maintenance& m, const QString& path) {
  m.EepromPending = false;
  m.EepromChecksum = -1;
  m.addMessage({});
  if (!sizeIs(m, path, kEepromSize)) return false;
  m.addMessage(QStringLiteral("Sending EEPROM file \"") + fileName(path) + QStringLiteral("\"..."));
  const int sum = upload(m, path, kEepromBlock, kUploadBlockSize);
  if (sum < 0) {
    m.addMessage(QStringLiteral("ERROR: Transfer failed!"));
    return false;
  }
  m.EepromPending = true;
  m.EepromChecksum = sum;
  return true;
}

bool UpdateFpga(Maintenance& m, const QString& path, bool useShadow) {
  // Shadow is used only when asked for and when the board reports shadow memory; otherwise the
  // image goes to block 0.
  const bool shadow = useShadow && m.BoardInfo.HasShadowMem;
  const int firstBlock = shadow ? kFpgaShadowFirstBlock : 0;
  m.FpgaPending = false;
  m.addMessage({});
  if (!sizeOk(m, path, kFpgaMinSize, kMaxUploadFileSize)) return false;
  m.addMessage(QStringLiteral("Sending FPGA Sound Engine file \"") + fileName(path) + QStringLiteral("\"..."));
  m.FpgaChecksum = upload(m, path, firstBlock, kUploadBlockSize);
  if (m.FpgaChecksum < 0) {
    m.addMessage(QStringLiteral("ERROR: Transfer failed!"));
    return false;
  }
  // Marked pending as soon as the upload is done, before any shadow copy.
  m.FpgaPending = true;
  if (!shadow) return true;
  return shadowCopy(m, kFpgaShadow);
}

bool UpdateScanDriver(Maintenance& m, const QString& path, bool useShadow) {
  const bool shadow = useShadow && m.BoardInfo.HasShadowMem;
  m.addMessage({});
  if (!sizeIs(m, path, kScanDriverSize)) return false;
  m.addMessage(QStringLiteral("Sending ScanDriver file \"") + fileName(path) + QStringLiteral("\"..."));
  // Goes through UploadAtBlock, which writes "Done." or the transfer error and leaves the checksum
  // in m.LastUploadChecksum for shadowCopy.
  if (!UploadAtBlock(m, path, shadow ? kScanDriverShadowBlock : kScanDriverBlock, kUploadBlockSize)) return false;
  if (!shadow) return true;
  return shadowCopy(m, kScanShadow);
}

bool UpdateWaveset(Maintenance& m, const QString& path, int number) {
  m.addMessage({});
  if (!sizeIs(m, path, kWavesetSize)) return false;
  m.addMessage(QStringLiteral("Sending Wave file \"") + fileName(path) + QStringLiteral("\"..."));
  // Four blocks per waveset: waveset 2 starts 8 blocks after kWavesetFirstBlock, and waveset 7
  // starts 28 blocks after it.
  return UploadAtBlock(m, path, kWavesetFirstBlock + 4 * number, kUploadBlockSize);
}

bool UpdateWavesets(Maintenance& m, const QString& anyFileInFolder) {
  return series(
      anyFileInFolder, 8, [&m](const QString& path, int n) { return UpdateWaveset(m, path, n); },
      [](int n) { return QStringLiteral("waveset%1.bin").arg(n); });
}

bool UpdateTapering(Maintenance& m, const QString& path, int slot) {
  m.addMessage({});
  if (!sizeIs(m, path, kTaperingSize)) return false;
  m.addMessage(QStringLiteral("Sending Taper file \"") + fileName(path) + QStringLiteral("\"..."));
  // One block per slot. taper1.dat is slot 0 and goes to kTaperingFirstBlock itself.
  return UploadAtBlock(m, path, kTaperingFirstBlock + slot, kUploadBlockSize);
}

bool UpdateTaperings(Maintenance& m, const QString& anyFileInFolder) {
  return series(
      anyFileInFolder, 4, [&m](const QString& path, int s) { return UpdateTapering(m, path, s); },
      [](int s) { return QStringLiteral("taper%1.dat").arg(s + 1); });
}

bool UpdateFirCoefficients(Maintenance& m, const QString& path) {
  m.addMessage({});
  if (!sizeIs(m, path, kFirSize)) return false;
  m.addMessage(QStringLiteral("Sending FIR COE file \"") + fileName(path) + QStringLiteral("\"..."));
  // Over MIDI the 2048-byte file goes as a single block of kFirBytesPerBlock.
  return UploadAtBlock(m, path, kFirBlock, kFirBytesPerBlock);
}

bool UpdatePresetBlock(Maintenance& m, const QString& path) {
  m.addMessage({});
  if (!sizeOk(m, path, kPresetMinSize, kMaxUploadFileSize)) return false;
  m.addMessage(QStringLiteral("Sending Preset file \"") + fileName(path) + QStringLiteral("\"..."));
  // One 4096-byte part is taken off before the count: 8192 bytes shows 1 preset, and the minimum
  // of 4096 shows 0.
  m.addMessage(QStringLiteral("File contains %1 presets").arg(FileSizeOrZero(path) / 4096 - 1));
  return UploadAtBlock(m, path, kPresetFirstBlock, kPresetBytesPerBlock);
}

}  // namespace zarvox
