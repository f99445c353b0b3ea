#pragma once

#include <QString>
#include <optional>

namespace zarvox {

// The number at the front of a reply such as "165", "1000=5" or "12?"; -1 when none.
int ParseLeadingInt(const QString& reply);
// The decimal number at the front of a reply such as "5.52 Zarvox.5"; -1 when none.
double ParseLeadingFloat(const QString& reply);

// Reads a whole text as an integer: leading blanks, an optional sign, then decimal
// digits, or hexadecimal digits after "$" or "0x". Nothing else may follow.
std::optional<int> parseInteger(const QString& text);

}  // namespace zarvox
