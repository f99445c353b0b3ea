#pragma once

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <cstdint>

namespace zarvox::test {

constexpr int kBlock = 4096;

// Bytes `offset` .. offset + count of the data flash a stopped simulator wrote to its
// --state file: 8 bytes of magic, the format version and the section sizes (three in
// format 1, five from format 2 on; little-endian), then the parameters, the EEPROM and
// the flash. Empty when unreadable.
inline QByteArray flashInStateFile(const QString& path, qint64 offset, qint64 count) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  if (data.size() < 24 || !data.startsWith("ZX5STATE")) return {};
  const auto u32 = [&data](int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(data[at + i]);
    return qint64(v);
  };
  const qint64 sections = u32(8) >= 2 ? 5 : 3;
  const qint64 header = 12 + 4 * sections;
  if (data.size() < header) return {};
  const qint64 flashStart = header + u32(12) + u32(16);
  if (offset + count > u32(20)) return {};
  return data.mid(flashStart + offset, count);
}

// The EEPROM image in a --state file (see flashInStateFile); empty when unreadable.
inline QByteArray eepromInStateFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  if (data.size() < 24 || !data.startsWith("ZX5STATE")) return {};
  const auto u32 = [&data](int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(data[at + i]);
    return qint64(v);
  };
  const qint64 header = 12 + 4 * (u32(8) >= 2 ? 5 : 3);
  if (data.size() < header + u32(12) + u32(16)) return {};
  return data.mid(header + u32(12), u32(16));
}

inline QByteArray randomBytes(int size, quint32 seed) {
  QRandomGenerator random(seed);
  QByteArray bytes(size, '\0');
  for (char& b : bytes) b = char(random.bounded(256));
  return bytes;
}

inline bool writeFile(const QString& path, const QByteArray& data) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The 16-bit sum of the image: the file's bytes and the 0xFF fill to whole blocks.
inline int imageSum(const QByteArray& file) {
  unsigned sum = 0;
  for (char b : file) sum += uint8_t(b);
  const int blocks = std::max<qsizetype>(1, (file.size() + kBlock - 1) / kBlock);
  sum += unsigned(blocks * kBlock - file.size()) * 0xFF;
  return int(sum & 0xFFFF);
}

}  // namespace zarvox::test
