/*
 * Loads editor description files as lines of text. readDescriptionFile checks the path and reads
 * at most one byte past kMaxDescriptionFileBytes. It decodes with decodeDescriptionText, splits
 * with splitDescriptionLines, then checks the line count, rejects NUL characters and cuts overlong
 * lines. Each rejection logs an ERROR line and returns nullopt; a cut line logs a WARNING, and the
 * file still loads.
 */
#include "editor/description_file.h"

#include "link/base/codepage.h"
#include "link/base/log.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

namespace zarvox {
namespace {

void logError(const QString& text) { LogLine(QStringLiteral("### ERROR: ") + text); }

QString lineRef(const QString& path, qsizetype index) { return path + QStringLiteral(" line ") + QString::number(index + 1); }

}  // namespace

QString decodeDescriptionText(const QByteArray& bytes) {
  // The byte-order mark is removed before decoding, so it never appears as the first character.
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE")) return QStringDecoder(QStringConverter::Utf16LE)(bytes.mid(2));
  if (bytes.startsWith("\xFE\xFF")) return QStringDecoder(QStringConverter::Utf16BE)(bytes.mid(2));
  // Files saved by today's editors are UTF-8 without a mark; Windows-1252 text with any
  // letter beyond ASCII is almost never valid UTF-8. Stateless: a cut sequence at the end counts.
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = utf8(bytes);
  // A single invalid sequence anywhere makes the whole file decode as Windows-1252.
  return utf8.hasError() ? fromCp1252(bytes) : text;
}

QStringList splitDescriptionLines(const QString& text) {
  QStringList lines;
  const qsizetype n = text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c != u'\r' && c != u'\n') continue;
    lines.append(text.mid(start, i - start));
    // "\r\n" counts as one break: "a\r\n\nb" gives "a", "" and "b".
    if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
    start = i + 1;
  }
  // A trailing break adds no empty last line: "a\n" gives only "a".
  if (start < n) lines.append(text.mid(start));
  return lines;
}

std::optional<QStringList> readDescriptionFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) {
    logError(path + QStringLiteral(": file not found"));
    return std::nullopt;
  }
  QFile file(path);
  if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
    logError(path + QStringLiteral(": cannot be read (") + (info.isDir() ? QStringLiteral("a folder") : file.errorString()) +
             u')');
    return std::nullopt;
  }
  // Read one byte past the bound: a device file may report no size at all. In pieces, so a
  // small file does not cost a buffer of the whole bound.
  QByteArray bytes;
  while (bytes.size() <= kMaxDescriptionFileBytes) {
    // Each read takes at most 64 KiB and never goes past the bound plus one; for a bound of 100,
    // reading stops at 101 bytes, or sooner at the end of the file.
    const QByteArray piece = file.read(std::min<qint64>(64 * 1024, kMaxDescriptionFileBytes + 1 - bytes.size()));
    if (piece.isEmpty()) break;
    bytes += piece;
  }
  if (file.error() != QFileDevice::NoError) {
    logError(path + QStringLiteral(": cannot be read (") + file.errorString() + u')');
    return std::nullopt;
  }
  // A file of exactly kMaxDescriptionFileBytes is accepted; only the extra byte marks it as too
  // large.
  if (bytes.size() > kMaxDescriptionFileBytes) {
    logError(path + QStringLiteral(": larger than ") + QString::number(kMaxDescriptionFileBytes) +
             QStringLiteral(" bytes, not an editor description file"));
    return std::nullopt;
  }

  QStringList lines = splitDescriptionLines(decodeDescriptionText(bytes));
  if (lines.size() > kMaxDescriptionLines) {
    // The message points at the first line over the limit, because lineRef adds one to the index.
    logError(lineRef(path, kMaxDescriptionLines) + QStringLiteral(": more than ") + QString::number(kMaxDescriptionLines) +
             QStringLiteral(" lines, not an editor description file"));
    return std::nullopt;
  }
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString& line = lines[i];
    if (line.contains(QChar(0))) {
      logError(lineRef(path, i) + QStringLiteral(": not a text file (NUL character)"));
      return std::nullopt;
    }
    if (line.size() > kMaxDescriptionLineLength) {
      LogLine(QStringLiteral("### WARNING: ") + lineRef(path, i) + QStringLiteral(": longer than ") +
              QString::number(kMaxDescriptionLineLength) + QStringLiteral(" characters, the rest is ignored"));
      // The line is cut in place through the reference, so the returned list holds the shortened
      // line.
      line.truncate(kMaxDescriptionLineLength);
    }
  }
  return lines;
}

}  // namespace zarvox
