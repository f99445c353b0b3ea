/*
 * Keeps two stacks of edit steps. record pushes onto undo and empties redo, takeUndo and takeRedo
 * move the newest step between the stacks, and each change of them emits changed. During a drag,
 * record merges edits of one parameter into the step that the drag opened, tracked by
 * dragStepOpen_. Any other step, an undo, a redo or a clear closes that step.
 */
#include "editor/edit_history.h"

namespace zarvox {

QString EditStep::describe() const {
  // A lone uncaptioned change names its parameter and both values; param 1007 "Reverb Level" from
  // 40 to 64 gives "#1007 Reverb Level 40 → 64".
  if (caption.isEmpty() && changes.size() == 1) {
    const EditChange& c = changes.first();
    return QStringLiteral("#%1 %2 %3 \u2192 %4").arg(c.param).arg(c.name).arg(c.before).arg(c.after);
  }
  const QString what = caption.isEmpty() ? QStringLiteral("Edit") : caption;
  return QStringLiteral("%1 (%2 value%3)").arg(what).arg(changes.size()).arg(changes.size() == 1 ? "" : "s");
}

void EditHistory::record(const EditChange& change) {
  if (change.before == change.after) return;
  if (dragging_ && dragStepOpen_ && !undo_.isEmpty()) {
    EditStep& open = undo_.last();
    // Only a one-change step of the same parameter joins: its before stays and its after follows,
    // so 40→50→64 becomes one step 40→64, and dragging back to 40 drops the step.
    if (open.changes.size() == 1 && open.changes.first().param == change.param) {
      open.changes.first().after = change.after;
      if (open.changes.first().before == change.after) {
        undo_.removeLast();
        dragStepOpen_ = false;
      }
      emit changed();
      return;
    }
  }
  push({QString(), {change}});
  // The new step stays open for merging only when it was made during a drag.
  dragStepOpen_ = dragging_;
}

void EditHistory::record(const EditStep& step) {
  if (step.changes.isEmpty()) return;
  push(step);
  dragStepOpen_ = false;
}

void EditHistory::push(const EditStep& step) {
  undo_.append(step);
  if (undo_.size() > kMaxSteps) undo_.removeFirst();
  // A new edit after an undo starts another branch; the undone steps cannot come back.
  redo_.clear();
  emit changed();
}

void EditHistory::beginDrag() {
  dragging_ = true;
  dragStepOpen_ = false;
}

void EditHistory::endDrag() {
  dragging_ = false;
  dragStepOpen_ = false;
}

QString EditHistory::undoText() const {
  return undo_.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + undo_.last().describe();
}

QString EditHistory::redoText() const {
  return redo_.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo ") + redo_.last().describe();
}

std::optional<EditStep> EditHistory::takeUndo() { return moveNewest(undo_, redo_); }

std::optional<EditStep> EditHistory::takeRedo() { return moveNewest(redo_, undo_); }

std::optional<EditStep> EditHistory::moveNewest(QList<EditStep>& from, QList<EditStep>& to) {
  if (from.isEmpty()) return std::nullopt;
  EditStep step = from.takeLast();
  to.append(step);
  dragStepOpen_ = false;
  emit changed();
  return step;
}

void EditHistory::clear() {
  if (undo_.isEmpty() && redo_.isEmpty()) return;
  undo_.clear();
  redo_.clear();
  dragStepOpen_ = false;
  emit changed();
}

}  // namespace zarvox
