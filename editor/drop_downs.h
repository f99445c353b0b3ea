#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace zarvox {

// The drop-down lines: a selector and an item text per line. A selector is a parameter
// number, or a text with "*" that selects every number whose decimal text begins with
// what stands before the first "*" ("*" alone selects all). A drop-down parameter stores
// the 0-based position of its item.
class DropDowns {
public:
  bool load(const QString& path);
  void setLines(const QStringList& lines);

  const QStringList& DropDownLines() const { return lines_; }
  // The items of a parameter in file order.
  QStringList itemsFor(int param) const;
  static bool selects(const QString& selector, int param);

private:
  struct Entry {
    QString selector;
    QString item;
  };
  QStringList lines_;
  std::vector<Entry> entries_;  // lines with fewer than two fields select nothing
};

}  // namespace zarvox
