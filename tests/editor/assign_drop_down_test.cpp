// The assign tables' pick lists and the drop-down items of a parameter.
#include "editor/assign_tables.h"
#include "editor/drop_downs.h"

#include <gtest/gtest.h>

using namespace zarvox;

// The cases show the rule: the text before the first "*" must be a prefix of the number and
// anything after it is ignored, so "1*3*" takes 1999. Without a "*", the number must equal the
// selector. An empty selector matches nothing.
TEST(DropDownsTest, SelectorsPickTheirNumbers) {
  struct Case {
    QString selector;
    int param;
    bool selects;
  };
  const Case cases[] = {
      {"13*", 13, true},    {"13*", 130, true},   {"13*", 139, true},     {"13*", 1300, true}, {"13*", 1399, true},
      {"13*", 1400, false}, {"13*", 1, false},    {"13*", 113, false},    {"*", 0, true},      {"*", 1511, true},
      {"1300", 1300, true}, {"1300", 130, false}, {"1300", 13000, false}, {"1*3*", 123, true}, {"1*3*", 213, false},
      {"1*3*", 1999, true}, {"x1", 1, false},     {"", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.selector + " " + QString::number(c.param)).toStdString());
    EXPECT_EQ(DropDowns::selects(c.selector, c.param), c.selects);
  }
}

TEST(DropDownsTest, ItemsComeInFileOrderAndShortLinesAddNothing) {
  DropDowns d;
  // All seven lines are kept, but a line with fewer than two fields adds no item. A space
  // separates fields as a comma does, so "1300 Third extra" adds "Third" and its third field is
  // dropped.
  d.setLines({"1300,Off", "13*,\"Every 13\"", "1301,One", "*,All", "1300", "", "1300 Third extra"});
  EXPECT_EQ(d.DropDownLines().size(), 7);
  // A number's items follow the lines' order, with exact lines and "*" lines mixed.
  EXPECT_EQ(d.itemsFor(1300), (QStringList{"Off", "Every 13", "All", "Third"}));
  EXPECT_EQ(d.itemsFor(1301), (QStringList{"Every 13", "One", "All"}));
  EXPECT_EQ(d.itemsFor(1400), (QStringList{"All"}));
}

TEST(AssignTableTest, EntriesValuesAndLookups) {
  AssignTable t;
  // "-1" lists as "-". Other entries list as the value, two spaces, and the name, even when the
  // value is not a number.
  t.setLines({"-1,None", "12,\"Pedal Swell\"", "7,Seven,a,b,c,d", "x,Bad"});
  EXPECT_EQ(t.listEntries(), (QStringList{"-", "12  Pedal Swell", "7  Seven", "x  Bad"}));
  // The grid keeps five columns, so the sixth field "d" is not kept. cell takes the column first,
  // then the row.
  EXPECT_EQ(t.grid().columnCount(), 5);
  EXPECT_EQ(t.grid().cell(4, 2), "c");
  struct Case {
    int entry, value;
  };
  // A value that is not a number ("x") and an entry past the end both give -1, like the None line,
  // and entryOf(-1) gives the earliest such entry, 0.
  for (const Case& c : {Case{0, -1}, Case{1, 12}, Case{2, 7}, Case{3, -1}, Case{9, -1}}) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(t.valueAt(c.entry), c.value);
  }
  EXPECT_EQ(t.entryOf(-1), 0);
  EXPECT_EQ(t.entryOf(7), 2);
  EXPECT_EQ(t.entryOf(200), -1);
}
