#pragma once

#include <QByteArray>
#include <QString>

namespace zarvox {

// The module and the description files speak Windows-1252, one byte per character.
QByteArray toCp1252(const QString& text);
QString fromCp1252(const QByteArray& bytes);
QChar cp1252Char(uint8_t byte);

}  // namespace zarvox
