/*
 * Reads the drop-down description lines and answers which item texts belong to a parameter:
 * setLines keeps the raw lines and rebuilds the selector and item pairs that itemsFor filters
 * through selects.
 */
#include "editor/drop_downs.h"

#include "editor/description_file.h"
#include "editor/field_splitter.h"
#include "link/reply_parse.h"

namespace zarvox {

bool DropDowns::load(const QString& path) {
  const auto lines = readDescriptionFile(path);
  if (!lines) return false;
  setLines(*lines);
  return true;
}

void DropDowns::setLines(const QStringList& lines) {
  lines_ = lines;
  entries_.clear();
  for (const QString& line : lines) {
    // Only two fields are split off, so an item text needs quotes to keep its blanks.
    const QStringList fields = splitFields(line, 2);
    if (fields.size() == 2) entries_.push_back({fields.at(0), fields.at(1)});
  }
}

bool DropDowns::selects(const QString& selector, int param) {
  const qsizetype star = selector.indexOf(u'*');
  // Example: selector "10*" and param 1007 compare "10" with "1007" and match; "*" alone leaves an
  // empty prefix that every number's text starts with.
  if (star >= 0) return QString::number(param).startsWith(selector.left(star));
  const auto n = parseInteger(selector);
  return n && *n == param;
}

QStringList DropDowns::itemsFor(int param) const {
  QStringList items;
  for (const auto& e : entries_)
    if (selects(e.selector, param)) items.append(e.item);
  return items;
}

}  // namespace zarvox
