#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace zarvox {

// Bounds that keep a wrong or damaged file from taking the program's memory: the
// module's own files are a few hundred lines of a few hundred characters.
constexpr qint64 kMaxDescriptionFileBytes = 4 * 1024 * 1024;
constexpr int kMaxDescriptionLines = 65536;
constexpr int kMaxDescriptionLineLength = 65536;

// A UTF-8 or UTF-16 (LE or BE) byte-order mark selects that encoding; text without
// one is Windows-1252.
QString decodeDescriptionText(const QByteArray& bytes);

// Lines end in CR LF, a lone CR or a lone LF; a last line without an end counts too.
QStringList splitDescriptionLines(const QString& text);

// The lines of an editor description file. Logs "### ERROR: " with the file (and the
// line, where one is to blame) and gives nothing when the file is missing, unreadable,
// too big, has too many lines or is not text. Over-long lines are cut with a warning.
std::optional<QStringList> readDescriptionFile(const QString& path);

}  // namespace zarvox
