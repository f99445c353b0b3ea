#pragma once

#include "editor/param_table.h"
#include "tests/link/memory_chip.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace zarvox::test {

// Writes `bytes` to `name` in `dir` and gives the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);

// Description lines joined with CR LF, in Windows-1252.
QByteArray crlfText(const QStringList& lines);

// Loads a parameter table from lines (line 1 the headings) through a real file.
bool loadTable(ParamTable& table, const QStringList& lines);

// The texts of one column, rows 1 to the end.
QStringList columnTexts(const ParamTable& table, int column);

// A module on the in-memory cable: CR alone gives the prompt, "n?" the value of n,
// "n=v" stores v, "254?" names the module; a read request gets an ACK and a frame of the
// asked values. `wire` records, in order, each command line and each read as "read first count".
class CableModule {
public:
  explicit CableModule(MemoryChip& chip);
  std::map<int, int> values;
  QStringList wire;

private:
  void take(MemoryChip& chip);
  QByteArray pending_;
};

}  // namespace zarvox::test
