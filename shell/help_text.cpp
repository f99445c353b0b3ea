#include "shell/help_text.h"

#include "link/base/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace zarvox {

std::optional<QString> readHelpText(const QString& path) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();

  QString text;
  if (const auto bom = QStringConverter::encodingForData(bytes)) {
    QStringDecoder decoder(*bom);  // drops the mark itself
    text = decoder(bytes);
  } else {
    QStringDecoder utf8(QStringDecoder::Utf8);
    text = utf8(bytes);
    if (utf8.hasError()) text = fromCp1252(bytes);
  }
  text.replace(QRegularExpression(QStringLiteral("\r\n?")), QStringLiteral("\n"));
  // A line break at the end closes the last line; it does not open an empty one.
  if (text.endsWith(u'\n')) text.chop(1);
  return text;
}

}  // namespace zarvox
