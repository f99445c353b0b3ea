#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace zarvox {

class ParamTable;

// One line of a values file: a parameter, its name and its value.
struct SnapshotRow {
  int number = 0;
  QString name;
  int value = 0;
  int line = 0;  // 1-based, for messages
};

// A values file as `zarvox5-cli get-all` and "Save values..." write it: RFC 4180 CSV in
// UTF-8, the heading "number,name,value", then one record per parameter (names quoted
// when they hold a blank, comma, quote or control character). Read back: any RFC 4180
// text with those three columns, as other CSV writers make it. Numbers and values lie in
// 0..16383; each number appears once.
struct ValueSnapshot {
  QList<SnapshotRow> rows;
  QString error;  // why the file was refused, naming the line; empty when it was read
  bool ok() const { return error.isEmpty(); }
};

// The largest values file taken: the whole table is some 20 KB.
constexpr qsizetype kMaxSnapshotBytes = 1024 * 1024;

ValueSnapshot parseValueSnapshot(const QByteArray& bytes);
// Reads and parses a file; the error then begins with the file's name.
ValueSnapshot readValueSnapshot(const QString& path);

// Rows as a values file, in their order.
QByteArray snapshotCsv(const QList<SnapshotRow>& rows);
// Writes rows through QSaveFile: a failure leaves an existing file as it was.
bool writeSnapshotRows(const QList<SnapshotRow>& rows, const QString& path, QString& error);

// The table's parameter rows as a values file. False, with `error` naming the row, when a
// value cell does not hold a number (a read that did not reach the row).
bool valueSnapshotCsv(const ParamTable& table, QByteArray& csv, QString& error);
// Writes it through QSaveFile: a failure leaves an existing file as it was.
bool writeValueSnapshot(const ParamTable& table, const QString& path, QString& error);

// A row whose value in the table differs from the file's.
struct ValueDifference {
  int row = 0;  // grid row
  int number = 0;
  QString name;
  QString tableValue;  // the value cell as it shows
  int fileValue = 0;
};

struct SnapshotComparison {
  QList<ValueDifference> differences;
  // A file line whose number the table has no row for cannot be compared nor sent.
  QString error;
  bool ok() const { return error.isEmpty(); }
};

// Compares the file's values with the table's. Table rows the file leaves out are not
// compared, so a file may hold a part of the table.
SnapshotComparison compareWithSnapshot(const ParamTable& table, const ValueSnapshot& snapshot);

}  // namespace zarvox
