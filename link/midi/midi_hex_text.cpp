#include "link/midi/midi_hex_text.h"

namespace zarvox {
namespace {

int digitValue(QChar c) {
  static const QString kDigits = QStringLiteral("123456789ABCDEF");
  return int(kDigits.indexOf(c)) + 1;
}

}  // namespace

void HexTextToStream(const QString& text, QByteArray& stream) {
  QString digits;
  digits.reserve(text.size());
  for (QChar c : text) {
    if (c == u' ') continue;
    // ASCII only: a full Unicode upper-casing could change the length ("ß" gives "SS").
    digits.append(c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c);
  }
  if (digits.size() % 2 != 0) throw SysExTextError("SysEx string corrupted");
  if (digits.size() < 10) throw SysExTextError("SysEx string too short");
  stream.resize(digits.size() / 2);
  for (qsizetype i = 0; i < stream.size(); ++i) stream[i] = char(16 * digitValue(digits[2 * i]) + digitValue(digits[2 * i + 1]));
}

}  // namespace zarvox
