#pragma once

#include "editor/value_snapshot.h"

#include <QList>
#include <QString>

namespace zarvox {

class ParamTable;

// A values file opened for editing without a module: the file's values, what the user
// changed since, and whether the grid shows them.
class ValuesDocument {
public:
  // Reads the file and puts its values into their rows, which then no longer count as the
  // module's. Every number of the file needs a row; otherwise nothing changes and `error`
  // says why.
  bool open(const QString& path, ParamTable& table, QString& error);
  void close();

  bool isOpen() const { return !path_.isEmpty(); }
  const QString& path() const { return path_; }
  QString fileName() const;
  bool modified() const { return modified_; }
  // The grid shows the file's values (until values are read from a module).
  bool shown() const { return shown_; }
  void setShown(bool shown) { shown_ = shown; }

  // A value changed in the grid while the file is shown; a parameter the file did not
  // hold joins it.
  void noteValue(int param, const QString& name, int value);
  // Writes the values; the document is then that file, with nothing unsaved.
  bool save(const QString& path, QString& error);
  // The values as a read file gives them, to compare or send.
  ValueSnapshot snapshot() const;

private:
  QString path_;
  QList<SnapshotRow> rows_;
  bool modified_ = false;
  bool shown_ = false;
};

}  // namespace zarvox
