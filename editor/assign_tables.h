#pragma once

#include "editor/text_grid.h"

#include <QString>
#include <QStringList>

namespace zarvox {

// One assign table: column 0 the value the module stores ("-1" assigns nothing),
// column 1 the label. Entry i of its pick list is row i, row 0 included.
class AssignTable {
public:
  static constexpr int kColumns = 5;

  bool load(const QString& path) { return LoadGridFile(grid_, path); }
  void setLines(const QStringList& lines) { grid_.setLines(lines); }
  const TextGrid& grid() const { return grid_; }

  // "12  Label" for the line 12,Label; "-" for the entry that assigns nothing.
  QStringList listEntries() const;
  // The value to store when the entry is chosen: column 0, -1 when it holds no number.
  int valueAt(int entry) const;
  // The first entry whose column 0 is `value` written in decimal, or -1.
  int entryOf(int value) const;

private:
  TextGrid grid_{kColumns};
};

struct AssignTables {
  AssignTable StringGridAnalogAssign;
  AssignTable StringGridButtonAssign;
};

}  // namespace zarvox
