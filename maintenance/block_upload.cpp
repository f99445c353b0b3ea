/*
 * Reads an upload file into the shared UploadBuffer, pads it and works out the image's extent and
 * 16-bit checksum, then sends it over whichever link is open. ImageEnd and ImageChecksum read what
 * LoadFileImage left in the buffer, so they must follow it for the same file. Each refusal is
 * reported as one "ERROR:" message and -1.
 */
#include "maintenance/block_upload.h"

#include "link/base/link_state.h"
#include "link/sysex/sysex_messages.h"
#include "maintenance/maintenance.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace zarvox {

int LoadFileImage(Maintenance& m, const QString& name) {
  // Returns -1, so every failure path is one message plus -1.
  const auto refuse = [&m, &name](const QString& why) {
    m.addMessage(QStringLiteral("ERROR: Cannot upload file %1: %2").arg(name, why));
    return -1;
  };
  if (QFileInfo(name).isDir()) return refuse(QStringLiteral("it is a folder"));
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
  // Checked before reading, so a refused file leaves the last image in the buffer.
  if (!file.isSequential() && file.size() > kMaxUploadFileSize)
    return refuse(QStringLiteral("%1 bytes is more than %2").arg(file.size()).arg(kMaxUploadFileSize));
  auto& buffer = UploadBuffer();
  // One byte more than fits tells a pipe that is too long from one that fits exactly.
  const qint64 got = file.read(reinterpret_cast<char*>(buffer.data()), kMaxUploadFileSize + 1);
  if (got < 0) return refuse(file.errorString());
  if (got > kMaxUploadFileSize) return refuse(QStringLiteral("it holds more than %1 bytes").arg(kMaxUploadFileSize));
  // Always fits: the buffer is 1048576 bytes, exactly 1044480 + 4096.
  std::fill_n(buffer.begin() + got, kUploadBlockSize, uint8_t(0xFF));
  return int(got);
}

int ImageEnd(int fileSize) {
  // Example: 5000 bytes gives (5000 + 4095) / 4096 = 2 blocks, so 8191; 0 bytes still gives one
  // block, 4095.
  const int blocks = std::max(1, (std::clamp(fileSize, 0, kMaxUploadFileSize) + kUploadBlockSize - 1) / kUploadBlockSize);
  return blocks * kUploadBlockSize - 1;
}

int ImageChecksum(int fileSize) {
  const auto& buffer = UploadBuffer();
  unsigned sum = 0;
  // The range never reaches past the file plus its 4096-byte fill, so leftovers from an earlier,
  // larger image are not summed.
  for (int i = 0, last = ImageEnd(fileSize); i <= last; ++i) sum += buffer[size_t(i)];
  return int(sum & 0xFFFF);
}

int UploadFile(Maintenance& m, const QString& name, int startBlock, int length) {
  const auto& s = linkState();
  // MIDI wins when both links are open; the serial path takes no length.
  if (s.MidiOpen) return UploadFileMidi(m, name, startBlock, length);
  if (s.FtdiOpen) return UploadFileFtdi(m, name, startBlock);
  m.addMessage(QStringLiteral("ERROR: No connection to the module - upload of %1 cancelled!").arg(name));
  return -1;
}

}  // namespace zarvox
