// Values files through the reader and the comparison with a small table: whatever the
// bytes, a file that is taken holds only numbers and values of 0..16383, each number once.
// The same bytes as a parameter's name (a description file may hold anything) through the
// writer and back: the file is taken, the name comes back unchanged, nothing differs.
#include "editor/param_table.h"
#include "editor/value_snapshot.h"
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <set>

using namespace zarvox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ensureApp();
  static ParamTable* table = [] {
    auto* t = new ParamTable;
    t->setDescriptionLines({QStringLiteral("Number,Name,Value,Key,Max,Type,Help,Free"), QStringLiteral("#,Head,,Upper DB,,,,"),
                            QStringLiteral("1000,One,5,eep_1,100,Track,,"), QStringLiteral("1001,Two,0,,,Button,,"),
                            QStringLiteral("1002,\"Three, quoted\",16383,,16383,,,")},
                           QStringLiteral("fuzz table"));
    return t;
  }();
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const int nameRow = table->rowOfParam(1001);
  const QString oldName = table->cell(ParamTable::ColName, nameRow);
  table->setCell(ParamTable::ColName, nameRow, QString::fromUtf8(bytes));
  QByteArray written;
  QString error;
  if (!valueSnapshotCsv(*table, written, error)) std::abort();
  const ValueSnapshot back = parseValueSnapshot(written);
  if (!back.ok() || back.rows.size() != 3 || back.rows[1].name != table->cell(ParamTable::ColName, nameRow) ||
      !compareWithSnapshot(*table, back).differences.isEmpty())
    std::abort();
  table->setCell(ParamTable::ColName, nameRow, oldName);

  const ValueSnapshot s = parseValueSnapshot(bytes);
  if (!s.ok()) {
    if (s.error.isEmpty()) std::abort();
    return 0;
  }
  std::set<int> numbers;
  for (const SnapshotRow& row : s.rows)
    if (row.number < 0 || row.number > 16383 || row.value < 0 || row.value > 16383 || !numbers.insert(row.number).second)
      std::abort();
  const SnapshotComparison c = compareWithSnapshot(*table, s);
  for (const ValueDifference& d : c.differences)
    if (d.row <= 0 || d.row >= table->rows()) std::abort();
  return 0;
}
