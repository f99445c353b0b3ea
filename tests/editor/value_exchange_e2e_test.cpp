// The value exchange against the simulator over a real pseudo-terminal.
#include "editor/param_editor.h"
#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "link/reply_parse.h"
#include "link/serial/serial_line.h"
#include "tests/editor/editor_test_support.h"
#include "tests/link/link_fixture.h"
#include "tests/link/sim_serial.h"
#include "tests/support/link_reset.h"
#include "tests/support/sim_process.h"

using namespace zarvox;
using namespace zarvox::test;

namespace {

// Asks the simulator directly, past the table, and gives the leading integer of its reply, or -1
// when the query fails.
int moduleValue(int param) {
  QString reply;
  return QueryParam(param, 500, reply) ? ParseLeadingInt(reply) : -1;
}

}  // namespace

class ValueExchangeSimTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(openSimulator(sim));
    // Marking the link connected lets SetRowValue send instead of refusing.
    linkState().Connected = true;
    // 512 params, 1000..1511, go under "#,Fixed", and 12 more, 2000..2011, go under "#,Extra".
    QStringList lines{"Nr,Name,Value,Store,Max,Edit", "#,Fixed"};
    for (int n = 1000; n < 1512; ++n) lines.append(QString::number(n) + ",p,0");
    lines.append("#,Extra");
    for (int n = 2000; n < 2012; ++n) lines.append(QString::number(n) + ",p,0");
    ASSERT_TRUE(loadTable(editor.table, lines));
    editor.exchange.installHandler();
  }
  void TearDown() override { resetLink(); }

  SimProcess sim;
  LogCapture log;
  ParamEditor editor;
};

TEST_F(ValueExchangeSimTest, FullReadShowsWhatTheModuleHolds) {
  const int row1005 = editor.table.rowOfParam(1005);
  const int row2003 = editor.table.rowOfParam(2003);
  // Writes 42 and 17 to the module, then blanks both cells so that only the read can bring the
  // values back.
  editor.exchange.SetRowValue(row1005, 42);
  editor.exchange.SetRowValue(row2003, 17);
  editor.table.setCell(ParamTable::ColValue, row1005, "0");
  editor.table.setCell(ParamTable::ColValue, row2003, "0");

  // 532 values: 128+128+128+120 from 1000, 16 from 1496 and the 12 of the extra group.
  EXPECT_EQ(editor.exchange.ReceiveAllValues().arrived, 532);
  EXPECT_FALSE(log.lines.join('\n').contains("ERROR")) << log.lines.join('\n').toStdString();

  EXPECT_EQ(editor.table.cell(ParamTable::ColValue, row1005), "42");
  EXPECT_EQ(editor.table.cell(ParamTable::ColValue, row2003), "17");
  // Each parameter row must show what a direct query of the simulator gives.
  for (int row = 1; row < editor.table.rows(); ++row) {
    if (editor.table.isGroupHeader(row)) continue;
    const int param = editor.table.cellInt(ParamTable::ColNumber, row, -1);
    SCOPED_TRACE(param);
    ASSERT_EQ(editor.table.cellInt(ParamTable::ColValue, row, -1), moduleValue(param));
  }
  // The PHR label reports the module's value of 1410.
  EXPECT_EQ(editor.exchange.LabelPHRactive(), "Active: " + QString::number(moduleValue(1410)));
}

TEST_F(ValueExchangeSimTest, SetGroupSendsTypedValuesAndGetGroupReadsThemBack) {
  // Selecting 2005 selects the whole Extra group, 2000..2011.
  ASSERT_TRUE(editor.selection.selectParam(2005));
  for (int n = 2000; n < 2012; ++n)
    editor.table.setCell(ParamTable::ColValue, editor.table.rowOfParam(n), QString::number(n - 1990));
  editor.exchange.BtnSetGroupClick();
  // Set wrote the typed values 10..21 to the module. The cells are then set to "x", so Get must
  // restore them.
  for (int n = 2000; n < 2012; ++n) EXPECT_EQ(moduleValue(n), n - 1990);

  for (int n = 2000; n < 2012; ++n) editor.table.setCell(ParamTable::ColValue, editor.table.rowOfParam(n), "x");
  editor.exchange.BtnGetGroupClick();
  for (int n = 2000; n < 2012; ++n) EXPECT_EQ(editor.table.ParamValueOf(n), n - 1990);
  // Set logs one line per value; Get logs only its group line.
  QStringList expected{"# Send Param Group from 2000 to 2011"};
  for (int n = 2000; n < 2012; ++n) expected << QStringLiteral("# Set #%1=%2").arg(n).arg(n - 1990);
  expected << "# Receive Param Group from 2000 to 2011";
  EXPECT_EQ(log.lines, expected);
}
