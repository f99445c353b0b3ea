// The highlighted group around the selected row.
#include "editor/group_selection.h"
#include "editor/param_table.h"
#include "tests/editor/editor_test_support.h"

#include <gtest/gtest.h>

using namespace zarvox;
using namespace zarvox::test;

TEST(GroupSelectionTest, GroupRunsBetweenTheHeaderLines) {
  ParamTable table;
  // Rows: 0 headings, 1 and 2 params 1000 and 1001, 3 "#,Tabs", 4 to 6 params 1100 to 1102 with
  // "x#y" at row 5, 7 "#,Single", 8 param 1200, 9 "#,Last", 10 and 11 params 1300 and 1301.
  ASSERT_TRUE(loadTable(table, {"Nr,Name", "1000,a", "1001,b", "#,Tabs", "1100,c", "x#y,drawn as header", "1102,d", "#,Single",
                                "1200,e", "#,Last", "1300,f", "1301,g"}));
  struct Case {
    int selected;
    bool noGroup;
    int firstRow, lastRow, firstParam, lastParam;
  };
  // Row 5 lies inside the 4..6 group, so its "x#y" number ends no group. Rows 0, 3 and 12
  // (headings, a header, past the end) give no group and keep the numbers of the case before,
  // 1300..1301.
  const Case cases[] =
      {
          {1, false, 1, 2, 1000, 1001},   {2, false, 1, 2, 1000, 1001}, {5, false, 4, 6, 1100, 1102},
          {6, false, 4, 6, 1100, 1102},   {8, false, 8, 8, 1200, 1200}, {11, false, 10, 11, 1300, 1301},
          {3, true, 3, 3, 1300, 1301},  // a header keeps the last group's numbers
          {12, true, 12, 12, 1300, 1301}, {0, true, 0, 0, 1300, 1301},
      };
  GroupSelection selection(table);
  int announced = 0;
  QObject::connect(&selection, &GroupSelection::groupChanged, [&] { ++announced; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected);
    // Clearing the pending repaint first lets the check below see only the repaint this selection
    // asked for.
    table.flushRepaint();
    selection.setSelectedRow(c.selected);
    selection.SelectGroup();
    EXPECT_EQ(selection.noGroupSelected(), c.noGroup);
    EXPECT_EQ(selection.GroupFirstRow(), c.firstRow);
    EXPECT_EQ(selection.GroupLastRow(), c.lastRow);
    EXPECT_EQ(selection.GroupFirstParam(), c.firstParam);
    EXPECT_EQ(selection.GroupLastParam(), c.lastParam);
    // A found group asks for a repaint; no group asks for none.
    EXPECT_EQ(table.RepaintPending(), !c.noGroup);
  }
  // groupChanged fires once per SelectGroup call, no-group cases included, so nine calls give nine
  // signals.
  EXPECT_EQ(announced, int(std::size(cases)));
}

TEST(GroupSelectionTest, GroupOfAParameterAndItsLimits) {
  QStringList lines{"Nr,Name", "#,Long"};
  // 300 params, 2000 to 2299, fill rows 2 to 301 under the one header at row 1.
  for (int i = 0; i < 300; ++i) lines.append(QString::number(2000 + i) + ",p");
  ParamTable table;
  ASSERT_TRUE(loadTable(table, lines));
  GroupSelection selection(table);
  // 1999 has no row, so the select fails, and the selected row reads 1 afterwards.
  EXPECT_FALSE(selection.selectParam(1999));
  EXPECT_EQ(selection.SelectedRow(), 1);
  ASSERT_TRUE(selection.selectParam(2000));
  EXPECT_EQ(selection.SelectedRow(), 2);
  EXPECT_EQ(selection.GroupFirstRow(), 2);
  EXPECT_EQ(selection.GroupLastRow(), 2 + 256);  // the walk looks at no more than 256 rows
  ASSERT_TRUE(selection.selectParam(2299));
  // From row 301 the walk back stops 256 rows up, at row 45, because no header lies closer.
  EXPECT_EQ(selection.GroupFirstRow(), 301 - 256);
  EXPECT_EQ(selection.GroupLastRow(), 301);

  // NextHeaderRow gives the first header after the given row. From 0 that is row 1; from 2 it
  // stops at 258 after 256 rows; from 290 it gives 302, one past the last row.
  EXPECT_EQ(table.NextHeaderRow(0), 1);
  EXPECT_EQ(table.NextHeaderRow(2), 2 + 256);
  EXPECT_EQ(table.NextHeaderRow(290), 302);
}

TEST(GroupSelectionTest, CursorRowAnnouncesChangesOnly) {
  ParamTable table;
  GroupSelection selection(table);
  QList<int> rows;
  QObject::connect(&selection, &GroupSelection::currentRowChanged, [&](int row) { rows.append(row); });
  // Setting 1, and then 2 a second time, announce nothing, so only the change to 2 is signalled.
  selection.setCurrentRow(1);
  selection.setCurrentRow(2);
  selection.setCurrentRow(2);
  EXPECT_EQ(rows, QList<int>{2});
  EXPECT_EQ(selection.property("currentRow").toInt(), 2);
}
