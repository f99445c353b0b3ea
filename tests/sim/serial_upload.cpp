/*
 * Plays the program's side of the module's block transfers over a RawTerminal, sending or
 * receiving in runs of 128 bytes with one ACK per run. Uploads and reads both check data with
 * blockSum.
 */
#include "tests/sim/serial_upload.h"

#include <QRandomGenerator>

namespace zarvox::test {

int blockSum(const QByteArray& data) {
  unsigned sum = 0;
  for (const char byte : data) sum += static_cast<unsigned char>(byte);
  // For example, 4096 bytes of 0xFF sum to 0xFF000, kept as 0xF000.
  return static_cast<int>(sum & 0xFFFF);
}

QByteArray uploadHeader(int sum) {
  QByteArray header = QByteArray::fromHex("55aa");
  // For example, sum 0x1234 gives 55 AA 34 12.
  header.append(static_cast<char>(sum & 0xFF));
  header.append(static_cast<char>((sum >> 8) & 0xFF));
  return header;
}

QByteArray uploadImage(int seed) {
  QRandomGenerator random(static_cast<quint32>(seed));
  QByteArray image(kUploadBlockSize, '\0');
  // Bytes 0..255 come first, so every value appears; the rest follow from the seed and are the
  // same for the same seed.
  for (int i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i < 256 ? i : static_cast<int>(random.bounded(256)));
  return image;
}

UploadResult uploadBlock(RawTerminal& term, const QByteArray& data, int sum) {
  term.write("RCB=1\r");
  if (term.read(1, 2000) != QByteArray(1, kAck)) return {QStringLiteral("no ACK to RCB=1"), {}};
  term.write(uploadHeader(sum));
  for (int run = 0; run < data.size(); run += 128) {
    // 4096 bytes make 32 runs. The first byte of each run goes alone and has to be ACKed within 2
    // s before the other 127 follow.
    term.write(data.mid(run, 1));
    if (term.read(1, 2000) != QByteArray(1, kAck)) return {QStringLiteral("no ACK after byte %1").arg(run), {}};
    term.write(data.mid(run + 1, 127));
  }
  return {{}, term.readThenQuiet(1, 200)};
}

QByteArray serialBlock(RawTerminal& term, const QByteArray& command, int size) {
  term.write(command + '\r');
  // The three marker bytes plus the first data byte, which is then ACKed.
  const QByteArray start = term.read(4);
  if (start.left(3) != QByteArray::fromHex("55aa02")) return {};
  QByteArray data = start.mid(3);
  while (data.size() < size) {
    term.write(QByteArray(1, kAck));
    // For 512 bytes the reads bring 1, 128, 128, 128 and 127 bytes.
    data += term.read(std::min<int>(128, size - static_cast<int>(data.size())));
  }
  const QByteArray end = term.read(3);
  const int sum = blockSum(data);
  if (end.size() != 3 || static_cast<unsigned char>(end[0]) != (sum >> 8) || static_cast<unsigned char>(end[1]) != (sum & 0xFF))
    return {};
  return data;
}

QByteArray readFlash(RawTerminal& term, int block) { return serialBlock(term, "8702=" + QByteArray::number(block), 512); }

}  // namespace zarvox::test
