#include "editor/value_snapshot.h"

#include "editor/field_splitter.h"
#include "editor/param_table.h"
#include "link/reply_parse.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <map>

namespace zarvox {
namespace {

const QString kHeading = QStringLiteral("number,name,value");
constexpr int kLargest = ParamTable::kMaxIndexedParam;

QString atLine(int line, const QString& what) { return QStringLiteral("line %1: %2").arg(line).arg(what); }

// Quoted when a reader splitting at blanks and commas would cut it.
QString csvField(const QString& text) {
  const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 32 || c == u',' || c == u'"'; });
  if (plain) return text;
  return u'"' + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + u'"';
}

// Plain decimal in 0..16383; the file is ours, so hex or signs mean it was spoilt.
bool readNumber(const QString& text, int& out) {
  if (text.isEmpty() || text.size() > 5) return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  out = text.toInt();
  return out <= kLargest;
}

bool isHeading(const QStringList& fields) {
  return fields.size() == 3 && fields[0].compare(QLatin1String("number"), Qt::CaseInsensitive) == 0 &&
         fields[1].compare(QLatin1String("name"), Qt::CaseInsensitive) == 0 &&
         fields[2].compare(QLatin1String("value"), Qt::CaseInsensitive) == 0;
}

// Tab is a blank between fields; any other control character means the file is not text.
bool hasControlCharacter(const QString& line) {
  return std::any_of(line.begin(), line.end(), [](QChar c) { return (c.unicode() < 32 && c != u'\t') || c.unicode() == 127; });
}

}  // namespace

ValueSnapshot parseValueSnapshot(const QByteArray& bytes) {
  ValueSnapshot s;
  if (bytes.isEmpty()) return s.error = QStringLiteral("the file is empty"), s;
  if (bytes.size() > kMaxSnapshotBytes)
    return s.error = QStringLiteral("%1 bytes is too large for a values file").arg(bytes.size()), s;

  std::map<int, int> lineOfNumber;
  const QList<QByteArray> lines = bytes.split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const int lineNo = int(i) + 1;
    QByteArray raw = lines[i];
    if (raw.endsWith('\r')) raw.chop(1);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString line = utf8.decode(raw);
    if (utf8.hasError() || hasControlCharacter(line))
      return s.error = atLine(lineNo, QStringLiteral("not text (binary bytes or a broken character)")), s;
    if (line.trimmed().isEmpty()) continue;
    const QStringList fields = splitFields(line);
    if (lineNo == 1 && isHeading(fields)) continue;
    if (fields.size() != 3)
      return s.error = atLine(lineNo, QStringLiteral("expected the 3 columns number,name,value, found %1").arg(fields.size())), s;
    SnapshotRow row;
    row.line = lineNo;
    row.name = fields[1];
    if (!readNumber(fields[0], row.number))
      return s.error = atLine(lineNo, QStringLiteral("\"%1\" is not a parameter number from 0 to %2").arg(fields[0].left(20)).arg(kLargest)), s;
    if (!readNumber(fields[2], row.value))
      return s.error = atLine(lineNo, QStringLiteral("\"%1\" is not a value from 0 to %2").arg(fields[2].left(20)).arg(kLargest)), s;
    const auto [at, fresh] = lineOfNumber.emplace(row.number, lineNo);
    if (!fresh)
      return s.error = atLine(lineNo, QStringLiteral("#%1 again (first on line %2)").arg(row.number).arg(at->second)), s;
    s.rows.append(row);
  }
  if (s.rows.isEmpty()) s.error = QStringLiteral("no value lines");
  return s;
}

ValueSnapshot readValueSnapshot(const QString& path) {
  ValueSnapshot s;
  QFile file(path);
  if (QFileInfo(path).isDir()) {
    s.error = path + QStringLiteral(": a folder, not a values file");
  } else if (!file.open(QIODevice::ReadOnly)) {
    s.error = path + QStringLiteral(": ") + file.errorString();
  } else if (file.size() > kMaxSnapshotBytes) {
    s.error = path + QStringLiteral(": %1 bytes is too large for a values file").arg(file.size());
  } else {
    s = parseValueSnapshot(file.readAll());
    if (!s.ok()) s.error = path + QStringLiteral(": ") + s.error;
  }
  return s;
}

bool valueSnapshotCsv(const ParamTable& table, QByteArray& csv, QString& error) {
  QString text = kHeading + u'\n';
  for (int r = 1; r < table.rows(); ++r) {
    const int number = table.cellInt(ParamTable::ColNumber, r, -1);
    // Headers, numbers the module cannot have, and a number's second row (the index keeps one).
    if (number <= 0 || number > kLargest || table.rowOfParam(number) != r) continue;
    const QString shown = table.cell(ParamTable::ColValue, r);
    const std::optional<int> value = parseInteger(shown);
    if (!value || *value < 0 || *value > kLargest) {
      error = QStringLiteral("#%1 shows \"%2\", not a value from 0 to %3").arg(number).arg(shown.left(20)).arg(kLargest);
      return false;
    }
    text += QString::number(number) + u',' + csvField(table.cell(ParamTable::ColName, r)) + u',' + QString::number(*value) + u'\n';
  }
  csv = text.toUtf8();
  return true;
}

bool writeValueSnapshot(const ParamTable& table, const QString& path, QString& error) {
  QByteArray csv;
  if (!valueSnapshotCsv(table, csv, error)) return false;
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(csv) != csv.size() || !out.commit()) {
    error = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
    return false;
  }
  return true;
}

SnapshotComparison compareWithSnapshot(const ParamTable& table, const ValueSnapshot& snapshot) {
  SnapshotComparison result;
  for (const SnapshotRow& line : snapshot.rows) {
    const int row = table.rowOfParam(line.number);
    if (row < 0) {
      result.differences.clear();
      result.error = atLine(line.line, QStringLiteral("#%1 is not in the parameter table").arg(line.number));
      return result;
    }
    const QString shown = table.cell(ParamTable::ColValue, row);
    if (parseInteger(shown) != line.value)
      result.differences.append({row, line.number, table.cell(ParamTable::ColName, row), shown, line.value});
  }
  return result;
}

}  // namespace zarvox
