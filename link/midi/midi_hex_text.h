#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace zarvox {

// Raised by HexTextToStream; what() is "SysEx string corrupted" or "SysEx string too short".
class SysExTextError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Turns a hex text such as "F0 00 20 04 33 01 F7" into bytes: case and blanks do not
// matter, any other character counts as 0. Throws SysExTextError for an odd number of
// characters or fewer than 10; `stream` is then left as it was.
void HexTextToStream(const QString& text, QByteArray& stream);

}  // namespace zarvox
