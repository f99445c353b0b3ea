/*
 * Turns module replies into numbers. Leading control characters and blanks are skipped and the
 * text is cut at a separator; the rest must be a number as a whole, or -1 comes back. parseInteger
 * does the integer work and reports failure as an empty optional.
 */
#include "link/reply_parse.h"

#include <cmath>
#include <limits>

namespace zarvox {
namespace {

QString withoutLeadingControl(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text.at(i).unicode() <= 32) ++i;
  return text.mid(i);
}

int digitValue(QChar c, int base) {
  const ushort u = c.unicode();
  int v = -1;
  if (u >= '0' && u <= '9')
    v = u - '0';
  else if (u >= 'a' && u <= 'f')
    v = u - 'a' + 10;
  else if (u >= 'A' && u <= 'F')
    v = u - 'A' + 10;
  // A digit not valid in the base, such as 'a' in base 10, gives -1 like any other character.
  return v < base ? v : -1;
}

}  // namespace

std::optional<int> parseInteger(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text.at(i) == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
    negative = text.at(i) == u'-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text.at(i) == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
    base = 16;
    i += 2;
  }
  // Text that ends after the sign or prefix, such as "-" or "$", has no digits and fails.
  if (i >= text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const int d = digitValue(text.at(i), base);
    if (d < 0) return std::nullopt;
    value = value * base + d;
    // Hexadecimal may fill all 32 bits ($FFFFFFFF is -1), decimal must fit the signed range.
    const int64_t limit = base == 16 ? int64_t{0xFFFFFFFF} : int64_t{std::numeric_limits<int>::max()} + (negative ? 1 : 0);
    // Checked after every digit, so value never grows far: "-2147483648" passes against the limit
    // 2147483648, while "2147483648" fails.
    if (value > limit) return std::nullopt;
  }
  // The 32 bits are read as signed: $FFFFFFFF becomes -1, and a minus sign then negates that, so
  // "-$FFFFFFFF" gives 1.
  if (base == 16) value = static_cast<int32_t>(static_cast<uint32_t>(value));
  return static_cast<int>(negative ? -value : value);
}

int ParseLeadingInt(const QString& reply) {
  QString text = withoutLeadingControl(reply);
  // The separators are tried in this order, and the first one found cuts the text.
  for (QChar separator : {u' ', u'=', u'?'}) {
    const qsizetype at = text.indexOf(separator);
    if (at >= 0) {
      text.truncate(at);
      break;
    }
  }
  return parseInteger(text).value_or(-1);
}

double ParseLeadingFloat(const QString& reply) {
  QString text = withoutLeadingControl(reply);
  const qsizetype blank = text.indexOf(u' ');
  if (blank >= 0) text.truncate(blank);
  // Sign, digits, an optional '.' part and exponent; nothing else.
  qsizetype i = 0;
  if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) ++i;
  qsizetype digits = 0;
  while (i < text.size() && text.at(i).isDigit()) ++i, ++digits;
  if (i < text.size() && text.at(i) == u'.') {
    ++i;
    while (i < text.size() && text.at(i).isDigit()) ++i, ++digits;
  }
  if (digits == 0) return -1;
  if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
    ++i;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) ++i;
    qsizetype expDigits = 0;
    while (i < text.size() && text.at(i).isDigit()) ++i, ++expDigits;
    if (expDigits == 0) return -1;
  }
  // Anything left after the number, as in "5.5x", makes the whole reply fail.
  if (i != text.size()) return -1;
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok && std::isfinite(value) ? value : -1;
}

}  // namespace zarvox
