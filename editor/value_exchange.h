#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <utility>

namespace zarvox {

class GroupSelection;
class ParamTable;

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
  void SetRowValue(int row, int32_t v);

  // Reads every value of the table; returns the count its last line reports: the values
  // asked for, each block counted in full (the system inits repeat 8 numbers of #1384..).
  int ReceiveAllValues();
  void BtnGetGroupClick();
  void BtnSetGroupClick();
  void BtnSaveValuesClick();
  void QueryPhrActive();
  void QueryVibratoActive();

  QString LabelPHRactive() const { return labelPhrActive_; }
  QString LabelVibratoActive() const { return labelVibratoActive_; }

signals:
  void editorBusyChanged(bool busy);
  void phrActiveChanged(const QString& text);
  void vibratoActiveChanged(const QString& text);

private:
  void setEditorBusy(bool busy) { emit editorBusyChanged(busy); }
  void setPhrActive(const QString& text);
  void setVibratoActive(const QString& text);
  void sendGroupRows();

  ParamTable& table_;
  GroupSelection& selection_;
  std::pair<int32_t, int32_t> lastReceived_{0, 0};
  QString labelPhrActive_ = QStringLiteral("Active: ?");
  QString labelVibratoActive_ = QStringLiteral("Active: ?");
};

}  // namespace zarvox
