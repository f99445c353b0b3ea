/*
 * Splits one description-file line with a single left-to-right scan. Leading blanks are skipped.
 * Each pass then reads a quoted or bare field and skips the blanks and at most one comma after it.
 * The scan stops at the line's end or at maxFields.
 */
#include "editor/field_splitter.h"

namespace zarvox {
namespace {

bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

}  // namespace

QStringList splitFields(const QString& line, int maxFields) {
  QStringList fields;
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (i < n && isBlank(line.at(i))) ++i;
  if (i == n) return fields;

  for (;;) {
    if (maxFields >= 0 && fields.size() >= maxFields) return fields;
    QString field;
    if (line.at(i) == u'"') {
      ++i;
      // An unclosed quote takes the rest of the line; the text "a""b" in quotes gives a"b.
      while (i < n) {
        const QChar c = line.at(i++);
        if (c != u'"') {
          field.append(c);
        } else if (i < n && line.at(i) == u'"') {
          field.append(c);
          ++i;
        } else {
          break;
        }
      }
    } else {
      const qsizetype start = i;
      while (i < n && line.at(i) != u',' && !isBlank(line.at(i))) ++i;
      field = line.mid(start, i - start);
    }
    fields.append(field);

    while (i < n && isBlank(line.at(i))) ++i;
    if (i < n && line.at(i) == u',') {
      ++i;
      while (i < n && isBlank(line.at(i))) ++i;
      if (i == n) {
        // A comma at the very end still opens a last, empty field.
        if (maxFields < 0 || fields.size() < maxFields) fields.append(QString());
        return fields;
      }
    }
    if (i == n) return fields;
  }
}

}  // namespace zarvox
