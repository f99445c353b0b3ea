/*
 * Converts between Windows-1252 bytes and QString, one character per byte: bytes 0x80..0x9F go
 * through the table kHigh, all others map to the same code point, and toCp1252 reverses this.
 */
#include "link/base/codepage.h"

#include <array>

namespace zarvox {
namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1. Unassigned bytes map to themselves.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QChar cp1252Char(uint8_t byte) { return byte >= 0x80 && byte <= 0x9F ? QChar(kHigh[byte - 0x80]) : QChar(byte); }

QString fromCp1252(const QByteArray& bytes) {
  QString text;
  text.reserve(bytes.size());
  for (char c : bytes) text.append(cp1252Char(static_cast<uint8_t>(c)));
  return text;
}

QByteArray toCp1252(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    char out = '?';
    // Code points below 0x80 and 0xA0..0xFF are their own byte, e.g. U+00E9 gives 0xE9; everything
    // else is searched for in the table, and a character not found there becomes '?'.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out = static_cast<char>(u);
    } else {
      for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == u) out = static_cast<char>(0x80 + i);
    }
    bytes.append(out);
  }
  return bytes;
}

}  // namespace zarvox
