/*
 * A Qt list model of port names with one check mark per line. setNames resets the whole model with
 * every line unchecked. setChecked, which both setData and uncheckAll go through, ignores
 * out-of-range lines and unchanged marks, and otherwise emits dataChanged for that line's check
 * state.
 */
#include "link/midi/midi_port_checks.h"

#include <algorithm>

namespace zarvox {

void MidiPortChecks::setNames(const QStringList& names) {
  beginResetModel();
  names_ = names;
  // checked_ is kept the same length as names_, since isChecked and setChecked bound their index
  // by count().
  checked_.assign(size_t(names.size()), false);
  endResetModel();
}

void MidiPortChecks::setChecked(int line, bool on) {
  if (line < 0 || line >= count() || checked_[size_t(line)] == on) return;
  checked_[size_t(line)] = on;
  const QModelIndex at = index(line);
  emit dataChanged(at, at, {Qt::CheckStateRole});
}

bool MidiPortChecks::anyChecked() const { return std::find(checked_.begin(), checked_.end(), true) != checked_.end(); }

void MidiPortChecks::uncheckAll() {
  for (int line = 0; line < count(); ++line) setChecked(line, false);
}

QVariant MidiPortChecks::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  if (role == Qt::DisplayRole) return names_[index.row()];
  if (role == Qt::CheckStateRole) return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
  return {};
}

bool MidiPortChecks::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole) return false;
  // Any value other than Qt::Checked, partially checked included, clears the mark.
  setChecked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags MidiPortChecks::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

MidiPortChecks& midiInputChecks() {
  // Allocated and never deleted, so neither model is destroyed during static destruction at exit.
  static auto* checks = new MidiPortChecks;
  return *checks;
}

MidiPortChecks& midiOutputChecks() {
  static auto* checks = new MidiPortChecks;
  return *checks;
}

}  // namespace zarvox
