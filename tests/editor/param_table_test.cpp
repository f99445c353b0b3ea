// The parameter table built from a description file: row types, limits, the index, the model.
#include "editor/param_table.h"
#include "tests/editor/editor_test_support.h"
#include "tests/link/link_fixture.h"

using namespace zarvox;
using namespace zarvox::test;

namespace {
// The eight headings give the eight columns the model shows; ParamTable::Col* index them.
const QString kHeadings = QStringLiteral("Nr,Name,Value,Store,Max,Edit,Help,Text");
}

TEST(ParamTableTest, StorageKeyTestsRunInOrderAndTheLastMatchWins) {
  struct Case {
    QString number;
    QString key;
    t_savedest type;
  };
  // "preset_valid_" takes one digit 0..7, in lower case, with nothing after it. "valid_upper"
  // counts anywhere in the key, while "eep_" and "init_" count in lower case only. "init_" beats
  // "eep_" in either order, and "eep_" beats "valid_upper". A "#" anywhere in the number makes a
  // header whatever the key says.
  const Case cases[] = {
      {"1000", "preset_valid_0", save_preset_0},
      {"1000", "preset_valid_7", save_preset_7},
      {"1000", "preset_valid_3x", save_none},
      {"1000", "Preset_valid_3", save_none},
      {"1000", "xvalid_upper", save_upper},
      {"1000", "valid_lower", save_lower},
      {"1000", "valid_pedal", save_pedal},
      {"1000", "my_eep_key", save_eeprom},
      {"1000", "EEP_key", save_none},
      {"1000", "eep_init_", save_init},
      {"1000", "init_eep_", save_init},
      {"1000", "valid_upper_eep_", save_eeprom},
      {"1000", "", save_none},
      {"#", "eep_", save_header},
      {"12#", "init_", save_header},
      {"#", "Upper DB", save_header},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.number + " " + c.key).toStdString());
    ParamTable table;
    // The key sits quoted in the fourth field, the storage column.
    ASSERT_TRUE(loadTable(table, {kHeadings, c.number + ",n,0,\"" + c.key + "\""}));
    EXPECT_EQ(table.RowItems().at(1).row_type, c.type);
  }
}

TEST(ParamTableTest, EditTypesMaximaAndScaledValues) {
  struct Case {
    QString value, max, edit;
    t_edit_type type;
    int32_t expectMax, expectValue, expectScaled;
  };
  // Scaled is value*100/max, truncated: 64*100/127 = 50, 64*100/255 = 25, 5*100/255 = 1, 3*100/7 =
  // 42, 5*100/-10 = -50. An empty, zero or unreadable max becomes 255, and "$7F" reads as hex 127.
  // A Button row gets 255 whatever max says. Edit names match with letter case, so "track" is
  // et_none. Unreadable "x" reads 0, and 2000000000*100 overflows and is clamped to 2147483647.
  const Case cases[] = {
      {"64", "127", "Track", et_track, 127, 64, 50},
      {"64", "", "Track", et_track, 255, 64, 25},
      {"64", "0", "Track", et_track, 255, 64, 25},
      {"1", "100", "Button", et_button, 255, 1, 0},
      {"5", "abc", "Bits", et_bits, 255, 5, 1},
      {"3", "$7F", "DropDown", et_dropdown, 127, 3, 2},
      {"3", "7", "DropDownBtn", et_dropdown_btn, 7, 3, 42},
      {"3", "7", "DropDownADC", et_dropdown_adc, 7, 3, 42},
      {"5", "-10", "track", et_none, -10, 5, -50},
      {"-7", "10", "Slider", et_none, 10, -7, -70},
      {"x", "10", "", et_none, 10, 0, 0},
      {"2000000000", "1", "", et_none, 1, 2000000000, 2147483647},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.value + " " + c.max + " " + c.edit).toStdString());
    ParamTable table;
    ASSERT_TRUE(loadTable(table, {kHeadings, "1000,n," + c.value + ",k," + c.max + "," + c.edit}));
    const t_sg_item item = table.RowItems().at(1);
    EXPECT_EQ(item.edit_type, c.type);
    EXPECT_EQ(item.max, c.expectMax);
    EXPECT_EQ(item.value, c.expectValue);
    EXPECT_EQ(item.scaled_value, c.expectScaled);
    // Loading leaves param_nr at 0 in every case.
    EXPECT_EQ(item.param_nr, 0);
  }
}

TEST(ParamTableTest, IndexLengthFollowsTheLargestNumber) {
  struct Case {
    QStringList numbers;
    size_t length;
  };
  // Length is the largest accepted number plus 256, and never below 1000+256 = 1256: 2400+256 =
  // 2656, 1511+256 = 1767, hex "$960" = 2400, 16383+256 = 16639. The values 999, "#", 16384 and
  // 2000000000 raise nothing.
  const Case cases[] = {
      {{"1000", "2400", "12"}, 2656}, {{"1511", "1000"}, 1767}, {{"999", "5", "#"}, 1256}, {{"$960"}, 2656},
      {{"2000000000", "1000"}, 1256}, {{"16383"}, 16639},       {{"16384"}, 1256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.numbers.join(' ').toStdString());
    QStringList lines{kHeadings};
    for (const auto& n : c.numbers) lines.append(n + ",n");
    ParamTable table;
    ASSERT_TRUE(loadTable(table, lines));
    EXPECT_EQ(table.ParamRowIndex().size(), c.length);
  }
}

TEST(ParamTableTest, IndexPointsToTheLastRowOfEachNumber) {
  ParamTable table;
  LogCapture log;
  // Rows 1 and 3 both carry 1000; row 4 holds -5, row 5 holds 0, row 6 holds 2000000000 and row 7
  // holds 1001.
  ASSERT_TRUE(loadTable(
      table, {kHeadings, "1000,first", "#,Group", "1000,second", "-5,negative", "0,zero", "2000000000,huge", "1001,x"}));
  // Of two rows with the same number, the later one wins.
  EXPECT_EQ(table.rowOfParam(1000), 3);
  EXPECT_EQ(table.rowOfParam(1001), 7);
  // Zero gets no slot and no warning. -5 and 2000000000 get warnings instead, so only the 1000 and
  // 1001 slots leave -1 behind, as counted below.
  EXPECT_EQ(table.rowOfParam(0), -1);
  EXPECT_EQ(table.rowOfParam(-5), -1);
  EXPECT_EQ(table.rowOfParam(1002), -1);
  EXPECT_EQ(table.rowOfParam(2000000000), -1);
  EXPECT_EQ(std::count(table.ParamRowIndex().begin(), table.ParamRowIndex().end(), -1), int(table.ParamRowIndex().size()) - 2);
  ASSERT_EQ(log.lines.size(), 2);
  EXPECT_TRUE(log.lines[0].startsWith("### WARNING: "));
  EXPECT_TRUE(log.lines[0].contains("desc.zarvox line 5: parameter number -5 is below 0"));
  EXPECT_TRUE(log.lines[1].contains("desc.zarvox line 7: parameter number 2000000000 is above 16383"));
}

TEST(ParamTableTest, HeadingRowNumberIsNeverARow) {
  ParamTable table;
  // Without a headings line, the first line is still taken as row 0. Slot 1000 then points to row
  // 0, yet rowOfParam and ParamValueOf treat row 0 as no row.
  ASSERT_TRUE(loadTable(table, {"1000,Heading", "1001,n"}));
  EXPECT_EQ(table.ParamRowIndex().at(1000), 0);
  EXPECT_EQ(table.rowOfParam(1000), -1);
  EXPECT_EQ(table.ParamValueOf(1000), 0);
}

TEST(ParamTableTest, CellsKeepQuotedTextAndMissingFieldsStayEmpty) {
  ParamTable table;
  // A quoted field keeps its comma, and a ninth field is dropped, so cell(8,1) is empty. "1001"
  // alone leaves its other cells empty and its max at 255. The "#" line is a header.
  ASSERT_TRUE(
      loadTable(table, {kHeadings, "1000,\"Upper, DB\",5,k,9,Track,\"help text\",free,ignored", "1001", "#,\"Upper DB\""}));
  EXPECT_EQ(table.rows(), 4);
  EXPECT_EQ(table.grid().rowCount(), 4);
  EXPECT_EQ(table.cell(ParamTable::ColName, 1), "Upper, DB");
  EXPECT_EQ(table.cell(ParamTable::ColHelp, 1), "help text");
  EXPECT_EQ(table.cell(ParamTable::ColFree, 1), "free");
  EXPECT_EQ(table.cell(ParamTable::ColName, 2), "");
  EXPECT_EQ(table.cell(8, 1), "");
  EXPECT_EQ(table.RowItems().size(), 4u);
  EXPECT_EQ(table.RowItems().at(2).max, 255);
  EXPECT_TRUE(table.isGroupHeader(3));
}

TEST(ParamTableTest, ARefusedFileLeavesTheTableAsItWas) {
  ParamTable table;
  ASSERT_TRUE(loadTable(table, {kHeadings, "1000,kept,4"}));
  // Flushing the first load's repaint lets the check below show that a refused file asks for none.
  table.flushRepaint();
  struct Case {
    const char* name;
    QStringList lines;
  };
  // A file with the headings only and an empty file are refused alike.
  const Case cases[] = {{"headings only", {kHeadings}}, {"empty", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = writeFile(dir, "desc.zarvox", c.lines.isEmpty() ? QByteArray() : crlfText(c.lines));
    LogCapture log;
    EXPECT_FALSE(table.LoadParamTable(path));
    EXPECT_EQ(log.lines, QStringList{"### ERROR: " + path + ": no parameter lines (line 1 holds the headings)"});
    EXPECT_EQ(table.cell(ParamTable::ColName, 1), "kept");
    EXPECT_EQ(table.rowOfParam(1000), 1);
    EXPECT_FALSE(table.RepaintPending());
  }
}

TEST(ParamTableTest, ModelShowsTheCellsAndTypingChangesTextOnly) {
  ParamTable table;
  ASSERT_TRUE(loadTable(table, {kHeadings, "1000,name,10,k,100,Track"}));
  // Loading leaves a full repaint pending.
  EXPECT_TRUE(table.RepaintPending());
  EXPECT_EQ(table.rowCount(), 2);
  EXPECT_EQ(table.columnCount(), 8);
  EXPECT_EQ(table.headerData(1, Qt::Horizontal).toString(), "Name");
  EXPECT_EQ(table.data(table.index(1, 1)).toString(), "name");

  struct Case {
    int row, column;
    bool editable;
  };
  // Row 0 and the number and name columns refuse edits, while the value and free text columns take
  // them. setData answers the same as the editable flag.
  for (const Case& c : {Case{0, 2, false}, Case{1, 0, false}, Case{1, 1, false}, Case{1, 2, true}, Case{1, 7, true}}) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
    EXPECT_EQ(bool(table.flags(table.index(c.row, c.column)) & Qt::ItemIsEditable), c.editable);
    EXPECT_EQ(table.setData(table.index(c.row, c.column), "typed"), c.editable);
  }
  EXPECT_EQ(table.cell(ParamTable::ColNumber, 1), "1000");
  EXPECT_EQ(table.cell(ParamTable::ColValue, 1), "typed");
  // Typing changes the cell text only; the row item keeps its loaded value of 10.
  EXPECT_EQ(table.RowItems().at(1).value, 10);

  std::vector<std::pair<QModelIndex, QModelIndex>> changes;
  QObject::connect(&table, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& a, const QModelIndex& b) { changes.emplace_back(a, b); });
  // One flush sends one dataChanged spanning the whole grid, (0,0) to (1,7). The second flush
  // finds nothing pending and returns false.
  EXPECT_TRUE(table.flushRepaint());
  EXPECT_FALSE(table.flushRepaint());
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].first, table.index(0, 0));
  EXPECT_EQ(changes[0].second, table.index(1, 7));
}

TEST(ParamTableTest, ParamValueOfReadsTheShownText) {
  ParamTable table;
  ASSERT_TRUE(loadTable(
      table, {kHeadings, "1000,track,300,k,127,Track", "1001,button,1,k,,Button", "1002,button,0,k,,Button", "1003,text,abc"}));
  // ParamValueOf reads the shown text, not the loaded 300, so "$10" gives 16.
  table.setCell(ParamTable::ColValue, 1, "$10");
  struct Case {
    int param, value;
  };
  // A Button row showing 1 reads 255, and one showing 0 reads 0. Text that is no number, numbers
  // with no row and numbers outside the index all read 0.
  for (const Case& c :
       {Case{1000, 16}, Case{1001, 255}, Case{1002, 0}, Case{1003, 0}, Case{1004, 0}, Case{-1, 0}, Case{99999, 0}}) {
    SCOPED_TRACE(c.param);
    EXPECT_EQ(table.ParamValueOf(c.param), c.value);
  }
}
