/*
 * Carries parameter values between the table and the module link: values arriving from the module,
 * edits typed or set in the grid, block reads, and group sends and stores. Values arrive through a
 * process-wide hook that installHandler points at one exchange, and OnParamReceived writes them
 * into the table. Edits go out through sendLogged or as raw "number=value" commands, and each is
 * refused with a log line and a signal when the link is down. Rows a read asks for are first
 * marked as not from the module, and each value that arrives clears that mark for its row. The
 * busy flag is set around every long exchange, and the two "Active" labels emit only when their
 * text changes.
 */
#include "editor/value_exchange.h"

#include "editor/group_selection.h"
#include "editor/param_table.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/command_layer.h"
#include "link/reply_parse.h"

namespace zarvox {
namespace {

// Parameter numbers below this one are ignored by OnParamReceived.
constexpr int32_t kFirstReceived = 1000;
constexpr int32_t kVibratoActive = 1409;
constexpr int32_t kPhrActive = 1410;
constexpr int32_t kFirstExtraGroup = 1512;
// Timeouts in milliseconds: one for each value set or command sent, and a shorter one for the two
// "Active" queries.
constexpr int kValueTimeoutMs = 500;
constexpr int kActiveQueryMs = 200;

struct FixedBlock {
  const char* line;
  int first;
  int count;
};
// ReceiveAllValues reads these blocks in this order, each with a single ReadParamBlock call for
// its first number and count.
constexpr FixedBlock kFixedBlocks[] = {
    {"# Receive 128 drawbar/pot values from #1000", 1000, 128},
    {"# Receive 128 tab/switch values from #1128", 1128, 128},
    {"# Receive 128 values from #1256", 1256, 128},
    {"# Receive 120 values from #1384", 1384, 120},
};
constexpr FixedBlock kSystemInits = {"# Receive 16 system init values from #1496", 1496, 16};

QString activeText(const QString& value) { return QStringLiteral("Active: ") + value; }

// The exchange whose handler the value hook calls; touched on the user-interface thread only.
ValueExchange* installedExchange = nullptr;

}  // namespace

// Building an exchange does not touch the value hook. Values only arrive once installHandler has
// been called.
ValueExchange::ValueExchange(ParamTable& table, GroupSelection& selection, QObject* parent)
    : QObject(parent), table_(table), selection_(selection) {}

// Only the exchange that holds the hook clears it, so destroying any other exchange leaves the
// installed one receiving.
ValueExchange::~ValueExchange() {
  if (installedExchange != this) return;
  installedExchange = nullptr;
  SetParamReceivedHandler({});
}

// Installing replaces any earlier handler, so the last exchange to call this is the one that
// receives.
void ValueExchange::installHandler() {
  installedExchange = this;
  SetParamReceivedHandler([this](int32_t param, int32_t value) { OnParamReceived(param, value); });
}

void ValueExchange::OnParamReceived(int32_t& param, int32_t& value) {
  if (param < kFirstReceived) return;
  // A repeated value still tells that the module holds it.
  table_.setValueFromModule(table_.rowOfParam(param), true);
  // The same number and value as the last one received are dropped here, so a repeated message
  // neither sets the row again nor signals again.
  if (lastReceived_ == std::make_pair(param, value)) return;
  lastReceived_ = {param, value};
  const int row = table_.rowOfParam(param);
  if (row < 0) return;
  const t_sg_item item = table_.rowItem(row);
  // The value is clamped to the row's maximum: 200 on a row with maximum 127 becomes 127. A button
  // row then turns any nonzero value into 255.
  if (value > item.max) value = item.max;
  if (item.edit_type == et_button && value != 0) value = 255;
  table_.setRowValue(row, value);
  // Only a value that ParamReadAsksFor does not report as asked for counts as sent on its own.
  if (!ParamReadAsksFor(param)) emit receivedOnItsOwn(row);
  if (param == kVibratoActive) setVibratoActive(activeText(QString::number(value)));
  if (param == kPhrActive) setPhrActive(activeText(QString::number(value)));
}

// A change that reaches no module must not look made: the grid would show a value the
// module does not have.
bool ValueExchange::refuseWithoutLink(const QString& what) {
  // Returns true when the change is refused. In that case the warning is logged and editRefused is
  // emitted.
  if (linkState().Connected) return false;
  const QString text = QStringLiteral("Not connected to Zarvox.5: %1 not sent. Click \"Connect\" first.").arg(what);
  LogLine(QStringLiteral("### WARNING: ") + text);
  emit editRefused(text);
  return true;
}

// Returns false only when the link refuses the change. An out-of-range row, a row with no number,
// or an unchanged value returns true with nothing sent.
bool ValueExchange::SetRowValue(int row, int32_t v) {
  if (row <= 0 || row >= table_.rows()) return true;
  int32_t shown = table_.cellInt(ParamTable::ColValue, row, 0);
  const int32_t param = table_.cellInt(ParamTable::ColNumber, row, -1);
  if (table_.rowItem(row).edit_type == et_button) {
    // Button rows compare as 0 or 255. A shown 1 and a new 7 both become 255, so nothing is sent.
    shown = shown != 0 ? 255 : 0;
    v = v != 0 ? 255 : 0;
  }
  if (param < 0 || v == shown) return true;
  if (gridOnlyEdits()) return setRowOnly(row, shown, v), true;
  const QString what = QStringLiteral("#%1 = %2").arg(param).arg(v);
  if (refuseWithoutLink(what)) return false;
  // The raw cell value is kept apart from `shown`, which may have been normalised for a button, so
  // that the revert below restores exactly what the cell held.
  const int32_t before = table_.cellInt(ParamTable::ColValue, row, 0);
  table_.setRowValue(row, v);
  sendLogged(param, v);
  table_.requestRepaint();
  // The link went away with this very value: the module did not get it.
  if (!linkState().Connected) {
    table_.setRowValue(row, before);
    refuseWithoutLink(what);
    return false;
  }
  emit valueEdited(row, shown, v);
  return true;
}

bool ValueExchange::linkConnected() { return linkState().Connected; }

// The row is marked as not from the module because no module received it. valueEdited fires only
// when the value actually changed.
void ValueExchange::setRowOnly(int row, int32_t before, int32_t v) {
  table_.setRowValue(row, v);
  table_.setValueFromModule(row, false);
  table_.requestRepaint();
  if (before != v) emit valueEdited(row, before, v);
}

bool ValueExchange::sendLogged(int32_t param, int32_t value) {
  // What the editor changes on the module shows in the log, as every other command does.
  LogLine(QStringLiteral("# Set #%1=%2").arg(param).arg(value));
  QString reply;
  // When SetParam fails, the row's from-module mark is left as it was, and false is returned.
  if (!SetParam(param, value, kValueTimeoutMs, reply)) return false;
  table_.setValueFromModule(table_.rowOfParam(param), true);
  return true;
}

// A value whose number has no row is skipped and makes the result false. While offline, every row
// is changed only in the grid and marked as not from the module. One repaint follows the whole
// list.
bool ValueExchange::applyValues(const QList<std::pair<int32_t, int32_t>>& values) {
  const bool connected = linkConnected();
  bool allTaken = true;
  for (const auto& [param, value] : values) {
    const int row = table_.rowOfParam(param);
    if (row < 0) {
      allTaken = false;
      continue;
    }
    table_.setRowValue(row, value);
    if (!connected)
      table_.setValueFromModule(row, false);
    else if (!sendLogged(param, value))
      allTaken = false;
  }
  table_.requestRepaint();
  return allTaken;
}

void ValueExchange::markAsked(int first, int last) {
  // Until their values arrive again, the rows asked for show what the module may no longer hold.
  for (int row = 1; row < table_.rows(); ++row) {
    const int param = table_.cellInt(ParamTable::ColNumber, row, -1);
    // A row without a number reads as -1 and so falls outside every range that starts at 0 or
    // above.
    if (param >= first && param <= last) table_.setValueFromModule(row, false);
  }
}

std::pair<int32_t, int32_t> ValueExchange::rowRange(int row) const {
  const t_sg_item item = table_.rowItem(row);
  // Assignment dropdowns also accept -1. A row with maximum 127 gives -1..127 for these and 0..127
  // for the rest.
  const bool assign = item.edit_type == et_dropdown_btn || item.edit_type == et_dropdown_adc;
  return {assign ? -1 : 0, item.max};
}

QString ValueExchange::typedValueProblem(int row) const {
  const QString number = table_.cell(ParamTable::ColNumber, row);
  const QString text = table_.cell(ParamTable::ColValue, row);
  const auto [low, high] = rowRange(row);
  const auto value = parseInteger(text);
  if (value && *value >= low && *value <= high) return {};
  // Returns an empty text for a good value. For text "abc" on #1005 with range 0..127 it gives:
  // #1005: "abc" is not a number in 0..127.
  return QStringLiteral("#%1: \"%2\" is not a number in %3..%4").arg(number, text).arg(low).arg(high);
}

void ValueExchange::sendTypedValue() {
  const int row = selection_.SelectedRow();
  const auto param = parseInteger(table_.cell(ParamTable::ColNumber, row));
  if (!param) return;
  const QString text = table_.cell(ParamTable::ColValue, row);
  const bool gridOnly = gridOnlyEdits();
  // In grid-only mode no link is needed, so this check is skipped.
  if (!gridOnly && refuseWithoutLink(QStringLiteral("#%1 = %2").arg(*param).arg(text))) return;
  const auto value = parseInteger(text);
  if (!value) {
    // Sent as 0 it would overwrite the module's value.
    LogLine(QStringLiteral("### WARNING: Value \"") + text + QStringLiteral("\" of #") + QString::number(*param) +
            QStringLiteral(" is not a number; nothing sent."));
    return;
  }
  const QString problem = typedValueProblem(row);
  if (!problem.isEmpty()) {
    // The module would clamp it and hide what happened: the cell shows what the module holds.
    table_.setRowValue(row, table_.rowItem(row).value);
    const QString line = problem + QStringLiteral("; nothing sent.");
    LogLine(QStringLiteral("### WARNING: ") + line);
    emit refused(line);
    return;
  }
  // The row's item still holds the value before the typing.
  const int32_t before = table_.rowItem(row).value;
  if (gridOnly) return setRowOnly(row, before, *value);
  // The send's result is not checked; the cell takes the typed value either way.
  sendLogged(*param, *value);
  table_.setRowValue(row, *value);
  if (before != *value) emit valueEdited(row, before, *value);
}

// The count asked for is paired with what ReadParamBlock returns for that block.
ValueReadCount ValueExchange::readBlock(int first, int count) { return {count, ReadParamBlock(first, count)}; }

ValueReadCount ValueExchange::ReceiveAllValues() {
  VerifyLink(1);
  setEditorBusy(true);
  LogLine(QStringLiteral("# Receiving values..."));
  SendCmdDefault(QStringLiteral("WEN=0"));
  selection_.setCurrentRow(1);
  SendCmdDefault(QStringLiteral("9900=1"));
  SendCmdDefault(QStringLiteral("9901=1"));

  // Every indexed row is marked first, so any value that never arrives stays marked as not from
  // the module.
  markAsked(0, ParamTable::kMaxIndexedParam);
  ValueReadCount count;
  for (const auto& block : kFixedBlocks) {
    LogLine(QLatin1String(block.line));
    count += readBlock(block.first, block.count);
  }

  // Groups from #1512 on: each runs from the row after a "#" line to the next one.
  const int lastRow = table_.rows() - 1;
  // h starts at the first header after row 0. With headers at rows 10 and 25, a pass reads rows
  // 11..24, that is 14 values starting at row 11's number. The loop goes on while the header it
  // found lies before the last row.
  int h = table_.NextHeaderRow(0);
  do {
    const int start = h + 1;
    h = table_.NextHeaderRow(start);
    const int first = table_.cellInt(ParamTable::ColNumber, start, 0);
    // A number the module cannot have would be cut to 14 bits on the wire and fetch another parameter.
    if (first >= kFirstExtraGroup && first <= ParamTable::kMaxIndexedParam) {
      LogLine(QStringLiteral("# Receive ") + QString::number(h - start) + QStringLiteral(" values from #") +
              QString::number(first));
      count += readBlock(first, h - start);
    }
  } while (h < lastRow);

  LogLine(QLatin1String(kSystemInits.line));
  count += readBlock(kSystemInits.first, kSystemInits.count);

  LogLine(QStringLiteral("# ") + QString::number(count.arrived) + QStringLiteral(" values received from Zarvox.5"));
  if (!count.complete())
    LogLine(QStringLiteral("### WARNING: %1 of %2 values did not arrive.").arg(count.missing()).arg(count.asked));
  LogLine(QStringLiteral("# Done!"));
  // Once all is read, the cursor and the selection go to row 2 and its group is selected.
  selection_.setCurrentRow(2);
  selection_.setSelectedRow(2);
  selection_.SelectGroup();
  table_.requestRepaint();
  QueryPhrActive();
  QueryVibratoActive();
  setEditorBusy(false);
  return count;
}

ValueReadCount ValueExchange::BtnGetGroupClick() {
  setEditorBusy(true);
  selection_.SelectGroup();
  const int first = selection_.GroupFirstParam();
  const int last = selection_.GroupLastParam();
  LogLine(QStringLiteral("# Receive Param Group from ") + QString::number(first) + QStringLiteral(" to ") +
          QString::number(last));
  // A count of 0 would ask the module for 256 values; numbers outside 14 bits would be cut
  // on the wire and fetch other parameters. The span is computed wide: a file may hold any int.
  ValueReadCount count;
  const bool inRange = first >= 0 && last <= ParamTable::kMaxIndexedParam;
  if (last >= first && !inRange) {
    LogLine(QStringLiteral("### ERROR: parameter group %1 to %2 lies outside 0..%3, not read")
                .arg(first)
                .arg(last)
                .arg(ParamTable::kMaxIndexedParam));
  } else if (last >= first) {
    markAsked(first, last);
    // The span is computed in 64 bits. Parameters 0..255 give a count of 256. An empty or
    // out-of-range group leaves the count at its default.
    count = readBlock(first, int(int64_t{last} - first + 1));
    if (!count.complete())
      LogLine(QStringLiteral("### WARNING: %1 of %2 values did not arrive.").arg(count.missing()).arg(count.asked));
  }
  setEditorBusy(false);
  return count;
}

bool ValueExchange::groupRowsSendable() {
  // Stops at the first row that is not a valid value, logs it and emits refused, so nothing of the
  // group is sent.
  for (int row = selection_.GroupFirstRow(); row <= selection_.GroupLastRow(); ++row) {
    const QString problem = typedValueProblem(row);
    if (problem.isEmpty()) continue;
    const QString line = QStringLiteral("Group not sent: ") + problem + u'.';
    LogLine(QStringLiteral("### ERROR: ") + line);
    emit refused(line);
    return false;
  }
  return true;
}

bool ValueExchange::sendGroupRows() {
  // Every row is sent whatever the module answers; a refusal only shows in the result.
  bool taken = true;
  for (int row = selection_.GroupFirstRow(); row <= selection_.GroupLastRow(); ++row) {
    const QString command = table_.cell(ParamTable::ColNumber, row) + u'=' + table_.cell(ParamTable::ColValue, row);
    LogLine(QStringLiteral("# Set #") + command);
    QString reply;
    // SendCmd comes first in the && so that it still runs after an earlier failure. Any failure
    // turns the result false.
    taken = SendCmd(command, kValueTimeoutMs, reply) && taken;
  }
  return taken;
}

bool ValueExchange::BtnSetGroupClick() {
  if (refuseWithoutLink(QStringLiteral("Set Group"))) return false;
  setEditorBusy(true);
  selection_.SelectGroup();
  bool taken = true;
  // A group of a single row sends nothing and reports success.
  if (selection_.GroupFirstRow() < selection_.GroupLastRow()) {
    if (!groupRowsSendable()) {
      setEditorBusy(false);
      return false;
    }
    LogLine(QStringLiteral("# Send Param Group from ") + QString::number(selection_.GroupFirstParam()) + QStringLiteral(" to ") +
            QString::number(selection_.GroupLastParam()));
    SendCmdDefault(QStringLiteral("WEN=0"));
    taken = sendGroupRows();
  }
  setEditorBusy(false);
  return taken;
}

bool ValueExchange::BtnSaveValuesClick() {
  if (refuseWithoutLink(QStringLiteral("Store Group Values"))) return false;
  setEditorBusy(true);
  selection_.SelectGroup();
  // When the group is a single row, only WEN=1 and then WEN=0 go out.
  const bool group = linkState().Connected && selection_.GroupFirstRow() < selection_.GroupLastRow();
  // A cell that is not a value would be stored for good: nothing goes, not even WEN=1.
  if (group && !groupRowsSendable()) {
    setEditorBusy(false);
    return false;
  }
  // Values written between WEN=1 and WEN=0 are kept where each row's type says.
  SendCmdDefault(QStringLiteral("WEN=1"));
  bool taken = true;
  if (group) {
    LogLine(QStringLiteral("# Store Param Group from ") + QString::number(selection_.GroupFirstParam()) + QStringLiteral(" to ") +
            QString::number(selection_.GroupLastParam()));
    taken = sendGroupRows();
  }
  SendCmdDefault(QStringLiteral("WEN=0"));
  setEditorBusy(false);
  return taken;
}

void ValueExchange::QueryPhrActive() {
  QString reply;
  // The label changes only when the module answers within the query time.
  if (QueryParam(kPhrActive, kActiveQueryMs, reply)) setPhrActive(activeText(reply));
}

void ValueExchange::QueryVibratoActive() {
  QString reply;
  if (QueryParam(kVibratoActive, kActiveQueryMs, reply)) setVibratoActive(activeText(reply));
}

void ValueExchange::setPhrActive(const QString& text) {
  // An unchanged text emits nothing, so repeated values cause no repaints.
  if (text == labelPhrActive_) return;
  labelPhrActive_ = text;
  emit phrActiveChanged(text);
}

void ValueExchange::setVibratoActive(const QString& text) {
  if (text == labelVibratoActive_) return;
  labelVibratoActive_ = text;
  emit vibratoActiveChanged(text);
}

}  // namespace zarvox
