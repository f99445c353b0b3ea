// Values between the table and the module: the hook's handler, single edits, the full
// read and the group operations, on an in-memory cable.
#include "editor/param_editor.h"
#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "tests/editor/editor_test_support.h"
#include "tests/link/link_fixture.h"

#include <tuple>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// Rows: 0 headings, 1 "#,Drawbars", 2 to 5 params 1000, 1001, 1002 and 999, 6 "#,Active", 7 and 8
// params 1409 and 1410, 9 "#,Extra", 10 to 21 params 2000..2011, 22 "#,Inits", 23 param 1496, and
// 24 a row whose number is "x". The constants below name these rows.
QStringList exchangeTable() {
  QStringList lines{"Nr,Name,Value,Store,Max,Edit",
                    "#,Drawbars",
                    "1000,track,10,k,127,Track",
                    "1001,button,255,k,,Button",
                    "1002,plain,7",
                    "999,low,1",
                    "#,Active",
                    "1409,vib,0",
                    "1410,phr,0",
                    "#,Extra"};
  for (int i = 0; i < 12; ++i) lines.append(QString::number(2000 + i) + ",extra,1");
  lines += QStringList{"#,Inits", "1496,init,0", "x,text,3"};
  return lines;
}
constexpr int kTrackRow = 2, kButtonRow = 3, kPlainRow = 4, kLowRow = 5, kVibRow = 7, kPhrRow = 8, kExtraRow = 10, kInitRow = 23,
              kTextRow = 24;

}  // namespace

class ValueExchangeTest : public MemoryLinkTest {
protected:
  void SetUp() override {
    MemoryLinkTest::SetUp();
    linkState().MidiOpen = false;
    // The cable module answers on the fixture's memory chip and records each command for the
    // checks on `wire`.
    module = std::make_unique<CableModule>(*chip);
    reload(exchangeTable());
    editor.exchange.installHandler();
    // busy records each editorBusyChanged value in order.
    QObject::connect(&editor.exchange, &ValueExchange::editorBusyChanged, [this](bool on) { busy.append(on); });
  }
  void TearDown() override {
    // Several cases set Connected by hand, so it is cleared before the fixture tears the link
    // down.
    linkState().Connected = false;
    MemoryLinkTest::TearDown();
  }
  void reload(const QStringList& lines) {
    ASSERT_TRUE(loadTable(editor.table, lines));
    // Flushing the load's repaint makes RepaintPending afterwards reflect only what the case did.
    editor.table.flushRepaint();
  }
  void receive(int32_t param, int32_t value) { editor.exchange.OnParamReceived(param, value); }
  QString value(int row) const { return editor.table.cell(ParamTable::ColValue, row); }

  ParamEditor editor;
  std::unique_ptr<CableModule> module;
  QList<bool> busy;
};

TEST_F(ValueExchangeTest, ReceivedValuesAreLimitedAndTouchOnlyTheirCell) {
  struct Case {
    int32_t param, value;
    int row;
    QString shown;
    int32_t scaled;
  };
  // Received values are capped at the row's max but not raised. 300 becomes 127 (scaled
  // 127*100/127 = 100), while -5 stays -5 (scaled -3). A Button row shows 255 for 1. 999 is below
  // 1000, and 1003 and 99999 have no row, so those rows keep "1" and "7". 1410 has no max given,
  // so 300 stops at 255.
  const Case cases[] = {
      {1000, 300, kTrackRow, "127", 100}, {1000, -5, kTrackRow, "-5", -3}, {1001, 1, kButtonRow, "255", 100},
      {1001, 0, kButtonRow, "0", 0},      {999, 4, kLowRow, "1", 0},       {1003, 4, kPlainRow, "7", 2},
      {99999, 4, kPlainRow, "7", 2},      {1409, 6, kVibRow, "6", 2},      {1410, 300, kPhrRow, "255", 100},
  };
  std::vector<std::pair<QModelIndex, QModelIndex>> changes;
  QObject::connect(&editor.table, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& a, const QModelIndex& b) { changes.emplace_back(a, b); });
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.param << "=" << c.value);
    changes.clear();
    // The snapshot of the value column lets the check below show that only the target cell
    // changed.
    const QStringList before = columnTexts(editor.table, ParamTable::ColValue);
    receive(c.param, c.value);
    EXPECT_EQ(value(c.row), c.shown);
    EXPECT_EQ(editor.table.RowItems().at(c.row).value, c.shown.toInt());
    EXPECT_EQ(editor.table.RowItems().at(c.row).scaled_value, c.scaled);
    QStringList expected = before;
    expected[c.row - 1] = c.shown;
    EXPECT_EQ(columnTexts(editor.table, ParamTable::ColValue), expected);
    // A pair reaches a cell only when its number is 1000 or more and indexes this very row.
    const bool reachesRow = c.param >= 1000 && editor.table.rowOfParam(c.param) == c.row;
    // The value and its "read from the module" mark may each announce the cell; nothing else changes.
    ASSERT_EQ(changes.empty(), !reachesRow);
    for (const auto& [first, last] : changes) {
      EXPECT_EQ(first, editor.table.index(c.row, ParamTable::ColValue));
      EXPECT_EQ(last, first);
    }
    // LastReceived follows numbers of 1000 and up only.
    if (c.param >= 1000) {
      EXPECT_EQ(editor.exchange.LastReceived(), std::make_pair(c.param, c.value));
    }
  }
  // LastReceived keeps the value as it arrived, 300, not the 255 shown.
  EXPECT_EQ(editor.exchange.LastReceived(), std::make_pair(1410, 300));
  EXPECT_EQ(editor.exchange.LabelVibratoActive(), "Active: 6");
  EXPECT_EQ(editor.exchange.LabelPHRactive(), "Active: 255");
  // Received values announce single cells, so no full repaint is left pending.
  EXPECT_FALSE(editor.table.RepaintPending());

  // OnParamReceived writes the capped value back through its reference, so 500 for 1000 comes back
  // as 127.
  int32_t param = 1000, lowered = 500;
  editor.exchange.OnParamReceived(param, lowered);
  EXPECT_EQ(lowered, 127);
}

TEST_F(ValueExchangeTest, ARepeatedPairIsAppliedOnlyAfterAnotherPair) {
  struct Case {
    std::vector<std::pair<int, int>> pairs;
    QString shown;
  };
  // The cell is set to "typed" after the first pair. It turns back to "5" only when another pair,
  // of another number or another value, came between.
  const Case cases[] = {
      {{{1000, 5}, {1000, 5}}, "typed"},
      {{{1000, 5}, {1001, 5}, {1000, 5}}, "5"},
      {{{1000, 5}, {1000, 6}, {1000, 5}}, "5"},
  };
  for (const auto& c : cases) {
    receive(1, 0);  // a number below 1000 does not clear the last pair
    // 1002=99 makes the last pair differ from (1000,5), so each case's first pair applies although
    // the previous case ended on it.
    receive(1002, 99);
    for (size_t i = 0; i < c.pairs.size(); ++i) {
      receive(c.pairs[i].first, c.pairs[i].second);
      if (i == 0) editor.table.setCell(ParamTable::ColValue, kTrackRow, "typed");
    }
    EXPECT_EQ(value(kTrackRow), c.shown);
  }
}

TEST_F(ValueExchangeTest, SetRowValueSendsOnlyAChange) {
  struct Case {
    int row;
    int32_t v;
    QStringList wire;
    QString shown;
  };
  // Sent values are not capped: 300 goes out and is shown although the max is 127. A Button row at
  // 255 takes 7 as no change. Headers, the "x" text row, row 0 and row 99 send nothing and keep
  // their text.
  const Case cases[] = {
      {kTrackRow, 10, {}, "10"},
      {kTrackRow, 300, {"1000=300"}, "300"},
      {kTrackRow, -1, {"1000=-1"}, "-1"},
      {kButtonRow, 7, {}, "255"},
      {kButtonRow, 0, {"1001=0"}, "0"},
      {1, 5, {}, ""},
      {kTextRow, 4, {}, "3"},
      {0, 5, {}, "Value"},
      {99, 5, {}, ""},
  };
  linkState().Connected = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " = " << c.v);
    // Each case starts from a fresh table, so the track row holds 10 again.
    reload(exchangeTable());
    module->wire.clear();
    editor.exchange.SetRowValue(c.row, c.v);
    EXPECT_EQ(module->wire, c.wire);
    EXPECT_EQ(value(c.row), c.shown);
    // Only a sent value leaves a repaint pending.
    EXPECT_EQ(editor.table.RepaintPending(), !c.wire.isEmpty());
  }
  EXPECT_EQ(editor.table.RowItems().at(kTrackRow).value, 10);
  editor.exchange.SetRowValue(kTrackRow, 300);
  EXPECT_EQ(editor.table.RowItems().at(kTrackRow).value, 300);
  // The item follows the sent value: 300*100/127 = 236.
  EXPECT_EQ(editor.table.RowItems().at(kTrackRow).scaled_value, 236);
  // Every value sent is logged with its number, nothing else.
  EXPECT_EQ(log.lines, (QStringList{"# Set #1000=300", "# Set #1000=-1", "# Set #1001=0", "# Set #1000=300"}));
  log.lines.clear();

  // Without a link a change is refused: nothing sent, the row keeps its value, the log and
  // the signal say why; a value already shown is no change and no refusal.
  linkState().Connected = false;
  QStringList refused;
  QObject::connect(&editor.exchange, &ValueExchange::editRefused, [&refused](const QString& text) { refused << text; });
  module->wire.clear();
  EXPECT_FALSE(editor.exchange.SetRowValue(kTrackRow, 12));
  // 300 is already shown, so it is no change: nothing is sent and nothing is refused.
  EXPECT_TRUE(editor.exchange.SetRowValue(kTrackRow, 300));
  EXPECT_TRUE(module->wire.isEmpty());
  EXPECT_EQ(value(kTrackRow), "300");
  EXPECT_EQ(refused, QStringList{"Not connected to Zarvox.5: #1000 = 12 not sent. Click \"Connect\" first."});
  EXPECT_EQ(log.lines, QStringList{"### WARNING: " + refused.value(0)});
}

TEST_F(ValueExchangeTest, ReceiveAllValuesReadsTheBlocksAndTheExtraGroups) {
  // The module holds 999 too, but its row must stay "1". 2005 lies in the extra group.
  module->values = {{1000, 200}, {1001, 3}, {1002, 8}, {1409, 2}, {1410, 4}, {2005, 77}, {1496, 5}, {999, 9}};
  // The button cell is zeroed first; the module's 3 then shows as 255.
  editor.table.setCell(ParamTable::ColValue, kButtonRow, "0");
  // The cursor starts on row 5, so its moves during the read can be seen.
  editor.selection.setCurrentRow(5);
  QList<int> cursor;
  QObject::connect(&editor.selection, &GroupSelection::currentRowChanged, [&](int row) { cursor.append(row); });
  std::vector<std::pair<QModelIndex, QModelIndex>> changes;
  QObject::connect(&editor.table, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& a, const QModelIndex& b) { changes.emplace_back(a, b); });
  QStringList before;
  for (int c = 0; c < ParamTable::ColumnCount; ++c)
    if (c != ParamTable::ColValue) before += columnTexts(editor.table, c);

  EXPECT_EQ(editor.exchange.ReceiveAllValues().arrived, 532);

  // Wire order: the name query, WEN=0, 9900=1 and 9901=1, the four block reads from 1000, the
  // extra group from 2000, the 16 values from 1496, then single queries of 1410 and 1409.
  EXPECT_EQ(module->wire, (QStringList{"254?", "WEN=0", "9900=1", "9901=1", "read 1000 128", "read 1128 128", "read 1256 128",
                                       "read 1384 120", "read 2000 12", "read 1496 16", "1410?", "1409?"}));
  EXPECT_EQ(log.lines,
            (QStringList{"# Receiving values...", "# Receive 128 drawbar/pot values from #1000",
                         "# Receive 128 tab/switch values from #1128", "# Receive 128 values from #1256",
                         "# Receive 120 values from #1384", "# Receive 12 values from #2000",
                         "# Receive 16 system init values from #1496", "# 532 values received from Zarvox.5", "# Done!"}));
  QStringList shown = columnTexts(editor.table, ParamTable::ColValue);
  // 1000 is capped at its max of 127, the button shows 255, 999 stays "1", and 1409 and 1410 show
  // what the module holds. Values the module does not list arrive as 0, and the text row keeps
  // "3".
  QStringList expected = {"", "127", "255", "8", "1", "", "2", "4", ""};
  for (int i = 0; i < 12; ++i) expected.append(i == 5 ? "77" : "0");
  expected += QStringList{"", "5", "3"};
  EXPECT_EQ(shown, expected);
  QStringList after;
  for (int c = 0; c < ParamTable::ColumnCount; ++c)
    if (c != ParamTable::ColValue) after += columnTexts(editor.table, c);
  EXPECT_EQ(after, before);
  // Apart from the one full repaint, each change names a single value cell.
  for (const auto& [from, to] : changes) {
    if (from == editor.table.index(0, 0)) continue;  // the one full repaint
    EXPECT_EQ(from, to);
    EXPECT_EQ(from.column(), ParamTable::ColValue);
  }

  // The cursor moves from 5 to 1 and then to 2, which selects the Drawbars group. That group's
  // last row holds 999, so its last param is below its first.
  EXPECT_EQ(cursor, (QList<int>{1, 2}));
  EXPECT_EQ(editor.selection.SelectedRow(), 2);
  EXPECT_EQ(editor.selection.GroupFirstParam(), 1000);
  EXPECT_EQ(editor.selection.GroupLastParam(), 999);
  EXPECT_TRUE(editor.table.RepaintPending());
  EXPECT_EQ(editor.exchange.LabelPHRactive(), "Active: 4");
  EXPECT_EQ(editor.exchange.LabelVibratoActive(), "Active: 2");
  // Busy goes on once and off once, around the whole read.
  EXPECT_EQ(busy, (QList<bool>{true, false}));
  EXPECT_EQ(value(kInitRow), "5");
  EXPECT_EQ(value(kExtraRow + 5), "77");
}

TEST_F(ValueExchangeTest, WithoutALinkReceiveAllValuesOnlyLogsThatNothingArrived) {
  // With the device closed nothing is written and nothing arrives, so every cell keeps its text.
  // The ninth log line counts the missing values, and the PHR label shows "?".
  CloseFtdiDevice();
  const QStringList before = columnTexts(editor.table, ParamTable::ColValue);
  const ValueReadCount count = editor.exchange.ReceiveAllValues();
  EXPECT_EQ(count.asked, 532);
  EXPECT_EQ(count.arrived, 0);
  EXPECT_TRUE(chip->written().isEmpty());
  EXPECT_EQ(log.lines.size(), 10);
  EXPECT_EQ(log.lines.value(7), "# 0 values received from Zarvox.5");
  EXPECT_EQ(log.lines.value(8), "### WARNING: 532 of 532 values did not arrive.");
  EXPECT_EQ(columnTexts(editor.table, ParamTable::ColValue), before);
  EXPECT_EQ(editor.exchange.LabelPHRactive(), "Active: ?");
}

TEST_F(ValueExchangeTest, ExtraGroupsNeedANumberTheModuleCanHave) {
  struct Case {
    QStringList rows;
    QStringList reads;
    int count;
  };
  // 520 is the fixed part: 504 block values plus 16 init values. A group starting at 1511 is
  // skipped whole, while groups from 1512 up are read as one span each. An empty header adds
  // nothing, 16384 and above are never read, and a row above the first header is not read.
  const Case cases[] = {
      {{"#,a", "1511,x", "1512,y"}, {}, 520},
      {{"#,a", "1512,x", "1513,y", "#,b", "#,c", "3000,z"}, {"read 1512 2", "read 3000 1"}, 523},
      {{"#,a", "16384,x", "16385,y"}, {}, 520},
      {{"1600,before any header", "#,a", "1700,x"}, {"read 1700 1"}, 521},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows.join(" | ").toStdString());
    reload(QStringList{"Nr,Name"} + c.rows);
    module->wire.clear();
    EXPECT_EQ(editor.exchange.ReceiveAllValues().arrived, c.count);
    QStringList reads = module->wire.filter("read ");
    // Dropping the fixed block reads and the init read leaves only the extra-group reads.
    reads.removeIf([](const QString& r) {
      return r.startsWith("read 1000 ") || r.startsWith("read 1128 ") || r.startsWith("read 1256 ") ||
             r.startsWith("read 1384 ") || r.startsWith("read 1496 ");
    });
    EXPECT_EQ(reads, c.reads);
  }
}

TEST_F(ValueExchangeTest, GroupOperationsSendTheCellsAsTheyStand) {
  // Rows: 1 "#,A", 2 to 4 params 1000..1002 with "$1F" at 1001, 5 "#,Single", 6 param 1100, 7
  // "#,Down", 8 and 9 params 1201 then 1200, 10 "#,Far", 11 to 13 its three rows, 14 "#,Top", 15
  // and 16 params 16383 and 16384.
  const QStringList groups{"Nr,Name,Value", "#,A", "1000,a,5", "1001,b,$1F", "1002,c,7", "#,Single", "1100,s,9", "#,Down",
                           "1201,x,1", "1200,y,2",
                           // Spans whose count overflowed an int, or whose numbers no request can carry.
                           "#,Far", "-5,f,1", "1000,g,2", "2147483647,h,3", "#,Top", "16383,t,1", "16384,u,2"};
  enum Op { Get, Set, Store };
  struct Case {
    int row;
    Op op;
    bool connected;
    QStringList wire;
    QStringList log;
  };
  // Set sends each cell text as it stands, "$1F" included, after WEN=0. Store wraps the same lines
  // in WEN=1 and WEN=0, and Get sends one read for the span. A one-row group sends and logs
  // nothing on Set, while Store still sends its WEN pair. A span running downward, 1201 to 1200,
  // is logged but not read, and spans outside 0..16383 log an error.
  const Case cases[] = {
      {3,
       Set,
       true,
       {"WEN=0", "1000=5", "1001=$1F", "1002=7"},
       {"# Send Param Group from 1000 to 1002", "# Set #1000=5", "# Set #1001=$1F", "# Set #1002=7"}},
      {3, Get, true, {"read 1000 3"}, {"# Receive Param Group from 1000 to 1002"}},
      {3,
       Store,
       true,
       {"WEN=1", "1000=5", "1001=$1F", "1002=7", "WEN=0"},
       {"# Store Param Group from 1000 to 1002", "# Set #1000=5", "# Set #1001=$1F", "# Set #1002=7"}},
      // Without a link nothing is sent, not even the write switch, and the log says why.
      {3, Store, false, {}, {"### WARNING: Not connected to Zarvox.5: Store Group Values not sent. Click \"Connect\" first."}},
      {3, Set, false, {}, {"### WARNING: Not connected to Zarvox.5: Set Group not sent. Click \"Connect\" first."}},
      {6, Set, true, {}, {}},
      {6, Get, true, {"read 1100 1"}, {"# Receive Param Group from 1100 to 1100"}},
      {6, Store, true, {"WEN=1", "WEN=0"}, {}},
      {8, Get, true, {}, {"# Receive Param Group from 1201 to 1200"}},
      {12,
       Get,
       true,
       {},
       {"# Receive Param Group from -5 to 2147483647",
        "### ERROR: parameter group -5 to 2147483647 lies outside 0..16383, not read"}},
      {15,
       Get,
       true,
       {},
       {"# Receive Param Group from 16383 to 16384",
        "### ERROR: parameter group 16383 to 16384 lies outside 0..16383, not read"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " op " << c.op << " connected " << c.connected);
    reload(groups);
    linkState().Connected = c.connected;
    module->wire.clear();
    log.lines.clear();
    busy.clear();
    // Only the selected row is set; each group operation finds the group around it.
    editor.selection.setSelectedRow(c.row);
    switch (c.op) {
      case Get: editor.exchange.BtnGetGroupClick(); break;
      case Set: editor.exchange.BtnSetGroupClick(); break;
      case Store: editor.exchange.BtnSaveValuesClick(); break;
    }
    EXPECT_EQ(module->wire, c.wire);
    EXPECT_EQ(log.lines, c.log);
    // Two empty QList<bool> compare through memcmp on null data, which UBSan rejects.
    if (c.connected) {
      EXPECT_EQ(busy, (QList<bool>{true, false}));
    } else {
      EXPECT_TRUE(busy.isEmpty());
    }
  }
}

// Every edit the user makes is reported with the value before it; values from the module
// and applied values are not. With grid-only edits on (a values file shown), a change
// without a link changes the row only instead of being refused.
TEST_F(ValueExchangeTest, UserEditsAreReportedAndGridOnlyEditsNeedNoLink) {
  QList<std::tuple<int, int, int>> edits;
  // valueEdited gives the row, the value before the edit and the value after it.
  QObject::connect(&editor.exchange, &ValueExchange::valueEdited, [&edits](int row, int32_t before, int32_t after) {
    edits.append({row, before, after});
  });
  linkState().Connected = true;
  editor.exchange.SetRowValue(kTrackRow, 20);
  // The module's 30 changes the row without a report and becomes the "before" of the later edit to
  // 40.
  receive(1000, 30);
  editor.table.setCell(ParamTable::ColValue, kPlainRow, "9");
  editor.selection.setSelectedRow(kPlainRow);
  // sendTypedValue sends the selected row's typed text and updates its item to 9.
  editor.exchange.sendTypedValue();
  EXPECT_EQ(editor.table.rowItem(kPlainRow).value, 9);
  editor.exchange.SetRowValue(kButtonRow, 0);
  EXPECT_EQ(module->wire, (QStringList{"1000=20", "1002=9", "1001=0"}));

  linkState().Connected = false;
  module->wire.clear();
  // Without a link the edit is refused and not reported. With grid-only edits on, the same edit
  // changes the row, is not sent and does not mark the row as read from the module.
  EXPECT_FALSE(editor.exchange.SetRowValue(kTrackRow, 40));
  editor.exchange.setGridOnlyEdits(true);
  EXPECT_TRUE(editor.exchange.SetRowValue(kTrackRow, 40));
  EXPECT_EQ(value(kTrackRow), "40");
  EXPECT_FALSE(editor.table.valueFromModule(kTrackRow));
  editor.table.setCell(ParamTable::ColValue, kPlainRow, "5");
  editor.exchange.sendTypedValue();
  EXPECT_EQ(value(kPlainRow), "5");
  EXPECT_TRUE(module->wire.isEmpty());
  EXPECT_EQ(edits, (QList<std::tuple<int, int, int>>{
                       {kTrackRow, 10, 20}, {kPlainRow, 7, 9}, {kButtonRow, 255, 0}, {kTrackRow, 30, 40}, {kPlainRow, 9, 5}}));

  // Applied values (an undo) change rows without being reported; sent only over a link.
  edits.clear();
  // Grid-only edits are still on, so applied values change the rows without a link and without
  // being sent.
  EXPECT_TRUE(editor.exchange.applyValues({{1000, 33}, {1002, 8}}));
  EXPECT_EQ(value(kTrackRow), "33");
  EXPECT_EQ(value(kPlainRow), "8");
  EXPECT_TRUE(module->wire.isEmpty());
  linkState().Connected = true;
  EXPECT_TRUE(editor.exchange.applyValues({{1000, 11}}));
  // 4444 has no row, so applyValues answers false and sends nothing.
  EXPECT_FALSE(editor.exchange.applyValues({{4444, 1}}));
  EXPECT_EQ(module->wire, QStringList{"1000=11"});
  // An applied value sent over the link marks its row as read from the module.
  EXPECT_TRUE(editor.table.valueFromModule(kTrackRow));
  EXPECT_TRUE(edits.isEmpty());
}
