#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace zarvox {

// One value the user changed: the parameter, its name as the grid shows it, and the
// values before and after.
struct EditChange {
  int32_t param = 0;
  QString name;
  int32_t before = 0;
  int32_t after = 0;
};

// One step of the history: a single edit, or several values sent at once under a caption
// ("Send values from file").
struct EditStep {
  QString caption;  // empty for a single edit
  QList<EditChange> changes;
  // "#1007 Reverb Level 40 → 64", or "Send values from file (2 values)".
  QString describe() const;
};

// The user's value edits, newest last, for undo and redo. Values read from the module
// never come here: only the editor's own edits are recorded. Applying a step is the
// caller's work; the history only says which values to restore.
class EditHistory : public QObject {
  Q_OBJECT
public:
  // Steps kept; the oldest go first.
  static constexpr int kMaxSteps = 1000;

  explicit EditHistory(QObject* parent = nullptr) : QObject(parent) {}

  // A single edit. While a drag is held open, edits of the same parameter join the
  // step the drag began; an edit that ends where the step began removes it.
  void record(const EditChange& change);
  // A step of several values; one with no change is not recorded.
  void record(const EditStep& step);
  // A track-bar drag: the edits between begin and end are one step.
  void beginDrag();
  void endDrag();

  bool canUndo() const { return !undo_.isEmpty(); }
  bool canRedo() const { return !redo_.isEmpty(); }
  // "Undo #1007 Reverb Level 40 → 64"; plain "Undo" when there is nothing to undo.
  QString undoText() const;
  QString redoText() const;

  // The newest step, moved over to the redo side; apply each change's `before`, last first.
  std::optional<EditStep> takeUndo();
  // The step undone last, moved back; apply each change's `after`.
  std::optional<EditStep> takeRedo();
  void clear();

signals:
  void changed();

private:
  void push(const EditStep& step);
  std::optional<EditStep> moveNewest(QList<EditStep>& from, QList<EditStep>& to);

  QList<EditStep> undo_;
  QList<EditStep> redo_;
  bool dragging_ = false;
  bool dragStepOpen_ = false;  // the newest step began in the current drag
};

}  // namespace zarvox
