/*
 * Reads and writes values files as CSV and checks them against the parameter table.
 * parseValueSnapshot first checks that the bytes decode as UTF-8, then walks the records with
 * CsvReader, skipping a heading in the first record and blank lines. The first fault stops the
 * parse with an error, and rows read before it stay in the result. The writers build rows from the
 * table or from a list, format them with snapshotCsv and hand them to saveCsv. compareWithSnapshot
 * finds each file number's table row through rowOfParam.
 */
#include "editor/value_snapshot.h"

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

// Starts every written file; reading accepts it in any case and with blanks, through isHeading.
const QString kHeading = QStringLiteral("number,name,value");
constexpr int kLargest = ParamTable::kMaxIndexedParam;

QString atLine(int line, const QString& what) { return QStringLiteral("line %1: %2").arg(line).arg(what); }

// Quoted when a reader would otherwise cut or change it: separators, quotes, line ends,
// blanks at either end and control characters all travel inside quotes.
QString csvField(const QString& text) {
  // Code points up to 32 cover space, tab, CR, LF and the other C0 controls, and 127 is DEL; an
  // empty name has none of them and is written bare.
  const bool plain = std::none_of(text.begin(), text.end(),
                                  [](QChar c) { return c.unicode() <= 32 || c.unicode() == 127 || c == u',' || c == u'"'; });
  if (plain) return text;
  // Inner quotes are doubled before wrapping, so the name Vol "A" is written as "Vol ""A""".
  return u'"' + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + u'"';
}

// Plain decimal in 0..16383; the file is ours, so hex or signs mean it was spoilt.
bool readNumber(const QString& text, int& out) {
  // At most five digits, checked before toInt, so a long digit run cannot overflow; leading zeros
  // pass, so 00042 reads as 42. Signs, blanks and hex fail in the digit loop, and callers trim
  // first.
  if (text.isEmpty() || text.size() > 5) return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  out = text.toInt();
  return out <= kLargest;
}

// Exactly three fields, each trimmed and compared without case, so " Number ,NAME,value" is also a
// heading.
bool isHeading(const QStringList& fields) {
  return fields.size() == 3 && fields[0].trimmed().compare(QLatin1String("number"), Qt::CaseInsensitive) == 0 &&
         fields[1].trimmed().compare(QLatin1String("name"), Qt::CaseInsensitive) == 0 &&
         fields[2].trimmed().compare(QLatin1String("value"), Qt::CaseInsensitive) == 0;
}

// Text never holds a NUL outside quotes; other control characters are what other writers
// leave unquoted (Python's csv module quotes only separators, quotes and line ends).
bool isBinary(QChar c) { return c.unicode() == 0; }

// One record of RFC 4180 text: fields split at commas, a quoted field may hold commas,
// doubled quotes and line ends. CR LF, LF or a lone CR end a record, as spreadsheets and
// Python's csv module write them.
struct CsvRecord {
  QStringList fields;
  int line = 0;   // where it starts, 1-based
  QString error;  // without the line
};

// Holds a reference to the text, which must outlive the reader; i_ is the read position and line_
// the 1-based line where the next record starts.
class CsvReader {
public:
  explicit CsvReader(const QString& text) : text_(text) {}
  bool atEnd() const { return i_ >= text_.size(); }

  CsvRecord next() {
    CsvRecord r;
    r.line = line_;
    for (;;) {
      QString field;
      // A field counts as quoted only when its first character is a quote; a quote later in an
      // unquoted field stays as text.
      if (i_ < text_.size() && text_[i_] == u'"') {
        ++i_;
        for (;;) {
          if (i_ >= text_.size()) return r.error = QStringLiteral("a quoted field is not closed"), r;
          const QChar c = text_[i_++];
          if (c == u'"') {
            // Two quotes in a row stand for one quote and the field goes on; a single quote closes
            // it.
            if (i_ < text_.size() && text_[i_] == u'"') {
              field += c;
              ++i_;
              continue;
            }
            break;
          }
          // A line end inside quotes stays in the field but still advances the line count, so
          // later errors name the right line; CR LF is counted once, at its LF.
          if (c == u'\n' || (c == u'\r' && (i_ >= text_.size() || text_[i_] != u'\n'))) ++line_;
          field += c;
        }
        // Blanks a hand-edited file leaves before the comma are forgiven.
        while (i_ < text_.size() && (text_[i_] == u' ' || text_[i_] == u'\t')) ++i_;
        // Anything but a comma or line end after the closing quote and its blanks refuses the
        // record.
        if (i_ < text_.size() && text_[i_] != u',' && text_[i_] != u'\r' && text_[i_] != u'\n')
          return r.error = QStringLiteral("text after the closing quote of a field"), r;
      } else {
        const qsizetype start = i_;
        while (i_ < text_.size() && text_[i_] != u',' && text_[i_] != u'\r' && text_[i_] != u'\n') {
          if (isBinary(text_[i_])) return r.error = QStringLiteral("not text (binary bytes or a broken character)"), r;
          ++i_;
        }
        // Unquoted fields keep their blanks; the caller trims number and value but takes the name
        // as it stands.
        field = text_.mid(start, i_ - start);
      }
      r.fields.append(field);
      // A comma means another field follows, so "a," gives two fields, the second empty.
      if (i_ < text_.size() && text_[i_] == u',') {
        ++i_;
        continue;
      }
      // CR, LF or CR LF each end one record; the last record of the text needs none.
      if (i_ < text_.size() && text_[i_] == u'\r') ++i_;
      if (i_ < text_.size() && text_[i_] == u'\n') ++i_;
      ++line_;
      return r;
    }
  }

private:
  const QString& text_;
  qsizetype i_ = 0;
  int line_ = 1;
};

}  // namespace

ValueSnapshot parseValueSnapshot(const QByteArray& bytes) {
  ValueSnapshot s;
  if (bytes.isEmpty()) return s.error = QStringLiteral("the file is empty"), s;
  // Checked before decoding, so an oversized input does no further work.
  if (bytes.size() > kMaxSnapshotBytes)
    return s.error = QStringLiteral("%1 bytes is too large for a values file").arg(bytes.size()), s;
  // A broken character is named by its line, before any field is read.
  const QList<QByteArray> lines = bytes.split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(lines[i]);
    if (utf8.hasError()) return s.error = atLine(int(i) + 1, QStringLiteral("not text (binary bytes or a broken character)")), s;
  }
  QString text = QString::fromUtf8(bytes);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);  // the byte-order mark spreadsheets write

  // Remembers the line each number came from, so a repeat can name both lines.
  std::map<int, int> lineOfNumber;
  CsvReader reader(text);
  bool first = true;
  while (!reader.atEnd()) {
    const CsvRecord record = reader.next();
    if (!record.error.isEmpty()) return s.error = atLine(record.line, record.error), s;
    const QStringList& fields = record.fields;
    // Only the very first record may be a heading: with a blank line before it, the heading is
    // read as data and fails as a number.
    const bool heading = first && isHeading(fields);
    first = false;
    if (heading) continue;
    // A blank or whitespace-only line reads as one empty field and is skipped.
    if (fields.size() == 1 && fields[0].trimmed().isEmpty()) continue;
    if (fields.size() != 3)
      return s.error =
                 atLine(record.line, QStringLiteral("expected the 3 columns number,name,value, found %1").arg(fields.size())),
             s;
    SnapshotRow row;
    row.line = record.line;
    row.name = fields[1];
    const QString number = fields[0].trimmed();
    const QString value = fields[2].trimmed();
    if (!readNumber(number, row.number))
      return s.error = atLine(record.line,
                              QStringLiteral("\"%1\" is not a parameter number from 0 to %2").arg(number.left(20)).arg(kLargest)),
             s;
    if (!readNumber(value, row.value))
      return s.error =
                 atLine(record.line, QStringLiteral("\"%1\" is not a value from 0 to %2").arg(value.left(20)).arg(kLargest)),
             s;
    const auto [at, fresh] = lineOfNumber.emplace(row.number, record.line);
    if (!fresh)
      return s.error = atLine(record.line, QStringLiteral("#%1 again (first on line %2)").arg(row.number).arg(at->second)), s;
    s.rows.append(row);
  }
  // A heading alone, or only blank lines, still refuses the file.
  if (s.rows.isEmpty()) s.error = QStringLiteral("no value lines");
  return s;
}

ValueSnapshot readValueSnapshot(const QString& path) {
  ValueSnapshot s;
  QFile file(path);
  // A folder is refused by name before the open is tried.
  if (QFileInfo(path).isDir()) {
    s.error = path + QStringLiteral(": a folder, not a values file");
  } else if (!file.open(QIODevice::ReadOnly)) {
    s.error = path + QStringLiteral(": ") + file.errorString();
  } else if (file.size() > kMaxSnapshotBytes) {
    s.error = path + QStringLiteral(": %1 bytes is too large for a values file").arg(file.size());
  } else {
    s = parseValueSnapshot(file.readAll());
    // Parse errors carry no path, so the name is added here once.
    if (!s.ok()) s.error = path + QStringLiteral(": ") + s.error;
  }
  return s;
}

QByteArray snapshotCsv(const QList<SnapshotRow>& rows) {
  // Rows are written in the order given, with no sorting or check for repeats, and every line ends
  // with LF.
  QString text = kHeading + u'\n';
  for (const SnapshotRow& row : rows)
    text += QString::number(row.number) + u',' + csvField(row.name) + u',' + QString::number(row.value) + u'\n';
  return text.toUtf8();
}

static bool saveCsv(const QByteArray& csv, const QString& path, QString& error) {
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(csv) != csv.size() || !out.commit()) {
    error = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
    return false;
  }
  return true;
}

bool writeSnapshotRows(const QList<SnapshotRow>& rows, const QString& path, QString& error) {
  return saveCsv(snapshotCsv(rows), path, error);
}

bool valueSnapshotCsv(const ParamTable& table, QByteArray& csv, QString& error) {
  QList<SnapshotRow> rows;
  // Starts at row 1, so row 0 is never written.
  for (int r = 1; r < table.rows(); ++r) {
    const int number = table.cellInt(ParamTable::ColNumber, r, -1);
    // Headers, numbers the module cannot have, and a number's second row (the index keeps one).
    if (number <= 0 || number > kLargest || table.rowOfParam(number) != r) continue;
    // Keeping only the indexed row of each number writes each number once, which matches the
    // parser's rule against repeats.
    const QString shown = table.cell(ParamTable::ColValue, r);
    const std::optional<int> value = parseInteger(shown);
    // The first cell that is not a number in range stops the export, and csv is then left
    // unchanged; a cell showing "?" ends it here.
    if (!value || *value < 0 || *value > kLargest) {
      error = QStringLiteral("#%1 shows \"%2\", not a value from 0 to %3").arg(number).arg(shown.left(20)).arg(kLargest);
      return false;
    }
    // The line field is 0, since these rows come from no file.
    rows.append({number, table.cell(ParamTable::ColName, r), *value, 0});
  }
  csv = snapshotCsv(rows);
  return true;
}

bool writeValueSnapshot(const ParamTable& table, const QString& path, QString& error) {
  QByteArray csv;
  // Short-circuit: nothing is written when the table cannot be exported, and error holds the
  // message of whichever step failed.
  return valueSnapshotCsv(table, csv, error) && saveCsv(csv, path, error);
}

SnapshotComparison compareWithSnapshot(const ParamTable& table, const ValueSnapshot& snapshot) {
  SnapshotComparison result;
  for (const SnapshotRow& line : snapshot.rows) {
    const int row = table.rowOfParam(line.number);
    // An unknown number empties the differences and returns at once, so a comparison gives either
    // an error or the full list, in file order.
    if (row < 0) {
      result.differences.clear();
      result.error = atLine(line.line, QStringLiteral("#%1 is not in the parameter table").arg(line.number));
      return result;
    }
    const QString shown = table.cell(ParamTable::ColValue, row);
    // A cell that is not a number gives an empty optional, which compares unequal, so such a cell
    // always counts as a difference.
    if (parseInteger(shown) != line.value)
      result.differences.append({row, line.number, table.cell(ParamTable::ColName, row), shown, line.value});
  }
  return result;
}

}  // namespace zarvox
