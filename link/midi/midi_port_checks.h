#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <vector>

namespace zarvox {

// One list of MIDI ports with a check mark per line; line = port index in its port set.
// The check marks are the record of the link: SysEx goes to the checked outputs, and
// closing closes the checked ports. The device dialog shows this model.
class MidiPortChecks : public QAbstractListModel {
  Q_OBJECT
public:
  using QAbstractListModel::QAbstractListModel;

  // Replaces the lines; all unchecked.
  void setNames(const QStringList& names);
  QString name(int line) const { return names_.value(line); }
  int count() const { return int(names_.size()); }
  bool isChecked(int line) const { return line >= 0 && line < count() && checked_[size_t(line)]; }
  void setChecked(int line, bool on);
  bool anyChecked() const;
  void uncheckAll();

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count(); }
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  QStringList names_;
  std::vector<bool> checked_;
};

MidiPortChecks& midiInputChecks();
MidiPortChecks& midiOutputChecks();

}  // namespace zarvox
