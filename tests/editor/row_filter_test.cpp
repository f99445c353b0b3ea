// Which rows a find in the parameter table shows.
#include "editor/param_table.h"
#include "editor/row_filter.h"
#include "tests/editor/editor_test_support.h"

#include <gtest/gtest.h>

using namespace zarvox;
using namespace zarvox::test;

namespace {

const QStringList kLines{
    "Number,Name,Value,\"Storage Key\",Max,\"Edit Type\",\"Help Text\",\"Free Text\"",
    "#,\"Upper Drawbars\",,\"Upper DB\",,,\"Drawbars of the upper manual\",#1000-#1002",  // row 1
    "1000,\"Upper 16'\",8,valid_upper,8,Track,\"Lowest drawbar\",\"Upper voice\"",        // row 2
    "1001,\"Upper 8'\",8,valid_upper,8,Track,,",                                          // row 3
    "1002,\"Spare\",0,,255,,\"Keep at 0\",\"Not stored\"",                                // row 4
    "#,Reverb,,\"Reverb Setup\",,,,",                                                     // row 5
    "1280,\"Reverb Level\",64,eep_1,127,Track,\"How loud the REVERB is\",",               // row 6
    "1281,\"Reverb Program\",2,eep_2,7,DropDown,,\"see #1007\"",                          // row 7
    "#,Tabs,,Tabs,,,,",                                                                   // row 8
    "1007,Percussion,0,init_1,,Button,,",                                                 // row 9
};

QList<int> shownRows(const RowFilter& filter) {
  QList<int> rows;
  for (int row = 0; row < int(filter.shown.size()); ++row)
    if (filter.shown[row]) rows.append(row);
  return rows;
}

}  // namespace

TEST(RowFilterTest, ShowsTheMatchingRowsUnderTheirHeaders) {
  ParamTable table;
  ASSERT_TRUE(loadTable(table, kLines));
  struct Case {
    const char* text;
    QList<int> shown;
    int matches;
  };
  const Case cases[] = {
      {"", {1, 2, 3, 4, 5, 6, 7, 8, 9}, -1},
      {"   ", {1, 2, 3, 4, 5, 6, 7, 8, 9}, -1},
      {"reverb level", {5, 6}, 1},           // name, letter case ignored, header above
      {"  Reverb Level ", {5, 6}, 1},        // spaces around are no part of it
      {"reverb", {5, 6, 7}, 3},              // the header matches by its own name
      {"1001", {1, 3}, 1},                   // a number finds its row
      {"#1007", {5, 7, 8, 9}, 2},            // "#" before a number: the parameter and the text that names it
      {"100", {1, 2, 3, 4, 5, 7, 8, 9}, 6},  // part of a number; the first header's free text holds it too
      {"lowest", {1, 2}, 1},                 // help text
      {"not stored", {1, 4}, 1},             // free text
      {"valid_upper", {}, 0},                // the storage key is not looked in
      {"8", {1, 3, 5, 6, 7}, 3},             // numbers and names, never the value column (8 in row 2)
      {"nothing like it", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const RowFilter filter = filterRows(table, QString::fromUtf8(c.text));
    ASSERT_EQ(int(filter.shown.size()), table.rows());
    EXPECT_EQ(shownRows(filter), c.shown);
    EXPECT_EQ(filter.matches, c.matches);
  }
}
