#pragma once

#include <QObject>
#include <QString>
#include <QList>
#include <cstdint>
#include <utility>

namespace zarvox {

class GroupSelection;
class ParamTable;

// How many values a read asked for and how many of them arrived.
struct ValueReadCount {
  int asked = 0;
  int arrived = 0;
  bool complete() const { return arrived >= asked; }
  int missing() const { return asked > arrived ? asked - arrived : 0; }
  ValueReadCount& operator+=(const ValueReadCount& o) {
    asked += o.asked;
    arrived += o.arrived;
    return *this;
  }
};

// Moves values between the parameter table and the module: the handler of the value
// hook, single edits, the full read and the group operations. Runs on the
// user-interface thread; the hook dispatcher brings received values there in order.
class ValueExchange : public QObject {
  Q_OBJECT
public:
  ValueExchange(ParamTable& table, GroupSelection& selection, QObject* parent = nullptr);
  ~ValueExchange() override;

  // Makes OnParamReceived the handler of the value hook until another exchange takes it
  // or this one goes.
  void installHandler();

  // One received value. May lower `value` (to the row's maximum); callers ignore that.
  void OnParamReceived(int32_t& param, int32_t& value);
  std::pair<int32_t, int32_t> LastReceived() const { return lastReceived_; }

  // Shows and sends a value chosen in an editor; sends nothing when the row shows it already.
  // Without a link the value is refused: the row keeps its value, the log and
  // editRefused say why; false then. With grid-only edits on, a value without a link
  // changes the row only.
  bool SetRowValue(int row, int32_t v);
  // Edits without a link change the grid instead of being refused (a values file is shown).
  void setGridOnlyEdits(bool on) { gridOnlyEdits_ = on; }
  bool gridOnlyEdits() const { return gridOnlyEdits_ && !linkConnected(); }
  // Puts values (parameter, value) into their rows and sends each over the link; without
  // a link the rows change only and no longer count as the module's. No edit is reported.
  // False when a parameter has no row or a value was not answered.
  bool applyValues(const QList<std::pair<int32_t, int32_t>>& values);

  // The values a row may send: 0 to its maximum; assign rows also -1 ("nothing assigned").
  std::pair<int32_t, int32_t> rowRange(int row) const;
  // Why the text of a row's value cell cannot be sent; empty when it can. Names the row.
  QString typedValueProblem(int row) const;
  // Sends the value typed into the selected row's cell. A number outside the row's range
  // is not sent: the cell shows the module's value again and `refused` says the range.
  void sendTypedValue();

  // Reads every value of the table. Each block counts in full, so the system inits repeat 8
  // numbers of #1384..; the count line reports the values that arrived.
  ValueReadCount ReceiveAllValues();
  ValueReadCount BtnGetGroupClick();
  // Both give false when the module refused a value (an error reply) or no link is
  // connected (nothing is sent then).
  bool BtnSetGroupClick();
  bool BtnSaveValuesClick();
  void QueryPhrActive();
  void QueryVibratoActive();
  // True (and the log line and editRefused) when no link is connected: `what` is not sent.
  bool refuseWithoutLink(const QString& what);

  QString LabelPHRactive() const { return labelPhrActive_; }
  QString LabelVibratoActive() const { return labelVibratoActive_; }

signals:
  void editorBusyChanged(bool busy);
  // The user changed a row's value in an editor (sent, or in the grid only); values read
  // from the module and applyValues never come here.
  void valueEdited(int row, int32_t before, int32_t after);
  // A value or a group was not sent because no link is connected; `text` says so.
  void editRefused(const QString& text);
  // A typed value or a group was not sent; the line says why, for the status bar.
  void refused(const QString& why);
  void phrActiveChanged(const QString& text);
  void vibratoActiveChanged(const QString& text);
  // The module sent a row's value on its own (a knob turned on the organ), not as the
  // answer to a read; the row shows it already. Never an edit of the user's.
  void receivedOnItsOwn(int row);

private:
  void setEditorBusy(bool busy) { emit editorBusyChanged(busy); }
  void setPhrActive(const QString& text);
  void setVibratoActive(const QString& text);
  bool sendGroupRows();
  // Checks every row of the group; the first that cannot be sent is refused and named.
  bool groupRowsSendable();
  bool sendLogged(int32_t param, int32_t value);
  static bool linkConnected();
  // The grid-only form of an edit: the row changes, it no longer holds the module's value.
  void setRowOnly(int row, int32_t before, int32_t v);
  void markAsked(int first, int last);
  ValueReadCount readBlock(int first, int count);

  ParamTable& table_;
  GroupSelection& selection_;
  std::pair<int32_t, int32_t> lastReceived_{0, 0};
  bool gridOnlyEdits_ = false;
  QString labelPhrActive_ = QStringLiteral("Active: ?");
  QString labelVibratoActive_ = QStringLiteral("Active: ?");
};

}  // namespace zarvox
