/*
 * Loads a file of 32-bit words into a fixed 4096-word buffer and streams it byte by byte over the
 * FTDI link for the module to run, then reads the board information again. ReadLongWordFile checks
 * the size before anything is sent and fills LongWordBuffer. SendZudiRiza announces the word count
 * with "RCS=" and then sends the words in buffer order. BtnSendCoreClick asks for the file and
 * keeps the busy lamp on around the whole transfer.
 */
#include "maintenance/zudiriza.h"

#include "link/base/link_state.h"
#include "link/serial/serial_line.h"
#include "maintenance/board_info.h"
#include "maintenance/maintenance.h"
#include "shell/folders.h"
#include "shell/questions.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace zarvox {
namespace {

// 4096 words × 4 gives 16384 bytes, the largest file accepted.
constexpr qint64 kMaxFileBytes = qint64(kLongWordBufferWords) * 4;
constexpr int kProgressEvery = 8;

}  // namespace

std::array<uint32_t, kLongWordBufferWords>& LongWordBuffer() {
  static std::array<uint32_t, kLongWordBufferWords> buffer{};
  return buffer;
}

int ReadLongWordFile(Maintenance& m, const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
    m.addMessage(QStringLiteral("ERROR: File not found!"));
    return -1;
  }
  // Checked before anything is sent: the module expects exactly the words it was told of.
  const qint64 size = file.size();
  // For example, a 10-byte file is refused (10 % 4 = 2), while a 16384-byte file gives 4096 words.
  if (size == 0 || size > kMaxFileBytes || size % 4 != 0) {
    m.addMessage(QStringLiteral("ERROR: File size %1 is not 4 to %2 bytes in whole 32-bit words!").arg(size).arg(kMaxFileBytes));
    return -1;
  }
  const QByteArray bytes = file.readAll();
  if (bytes.size() != size) {
    m.addMessage(QStringLiteral("ERROR: File could not be read!"));
    return -1;
  }
  auto& words = LongWordBuffer();
  const int count = int(size / 4);
  for (int i = 0; i < count; ++i) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData()) + 4 * i;
    // Little-endian: file bytes 01 02 03 04 become 0x04030201. The send loop takes the least
    // significant byte first, so the bytes go out in file order.
    words[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  return count;
}

bool SendZudiRiza(Maintenance& m, const QString& path) {
  m.addMessage({});
  m.addMessage(QStringLiteral("Send temporary ZudiRiza DAT file"));
  if (!linkState().FtdiOpen) {
    m.addMessage(QStringLiteral("ERROR: A ZudiRiza file can only be sent over the FTDI link!"));
    return false;
  }
  const int count = ReadLongWordFile(m, path);
  if (count < 0) return false;
  m.addMessage(QStringLiteral("%1 Longwords read").arg(count));
  // The maximum is the last index v reaches. Progress moves only every 8 words to keep the loop's
  // overhead small.
  m.output().setProgressMaximum(count - 1);
  SendLine(QStringLiteral("RCS=") + QString::number(count));
  const auto& words = LongWordBuffer();
  for (int v = 0; v < count; ++v) {
    // The module stores each word before the next; the pause is a sleep, events do not run.
    QThread::msleep(1);
    if (v % kProgressEvery == 0) m.output().setProgress(v);
    for (int shift = 0; shift < 32; shift += 8) SendByte(uint8_t(words[v] >> shift));
  }
  const bool read = ReadBoardInfo(m);
  m.output().setProgress(0);
  return read;
}

bool BtnSendCoreClick(Maintenance& m) {
  m.SetBusy(true);
  FileQuestion q;
  q.title = QStringLiteral("Open DAT File:");
  q.folder = folders().UpdatesFolder;
  q.filter = QStringLiteral("DAT (*.DAT *.dat)");
  const QString path = m.questions().openFile(q);
  const bool ok = !path.isEmpty() && SendZudiRiza(m, path);
  m.SetBusy(false);
  return ok;
}

}  // namespace zarvox
