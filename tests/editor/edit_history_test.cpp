// The edit history: steps in order, their captions, a drag as one step, redo dropped by a
// new edit, and the oldest steps going first.
#include "editor/edit_history.h"

#include <gtest/gtest.h>

using namespace zarvox;

namespace {

EditChange change(int param, int before, int after) { return {param, QStringLiteral("Reverb Level"), before, after}; }

}  // namespace

TEST(EditHistoryTest, UndoAndRedoWalkTheStepsInOrderAndNameThem) {
  EditHistory h;
  EXPECT_EQ(h.undoText(), "Undo");
  EXPECT_FALSE(h.takeUndo());
  h.record(change(1007, 40, 64));
  h.record(change(1007, 64, 64));  // no change, no step
  h.record(EditStep{QStringLiteral("Send values from file"), {change(1001, 1, 2), change(1002, 3, 4)}});
  h.record(EditStep{QStringLiteral("Send values from file"), {}});
  EXPECT_EQ(h.undoText(), "Undo Send values from file (2 values)");

  auto step = h.takeUndo();
  ASSERT_TRUE(step);
  EXPECT_EQ(step->changes.size(), 2);
  EXPECT_EQ(h.undoText(), QStringLiteral("Undo #1007 Reverb Level 40 \u2192 64"));
  EXPECT_EQ(h.redoText(), "Redo Send values from file (2 values)");
  step = h.takeUndo();
  ASSERT_TRUE(step);
  EXPECT_EQ(step->changes.first().before, 40);
  EXPECT_FALSE(h.canUndo());

  step = h.takeRedo();
  ASSERT_TRUE(step);
  EXPECT_EQ(step->changes.first().after, 64);
  EXPECT_TRUE(h.canRedo());
  // A new edit after an undo leaves nothing to redo.
  h.record(change(1003, 0, 9));
  EXPECT_FALSE(h.canRedo());
  EXPECT_EQ(h.redoText(), "Redo");
  EXPECT_EQ(h.takeUndo()->changes.first().param, 1003);
  EXPECT_EQ(h.takeUndo()->changes.first().param, 1007);
  EXPECT_FALSE(h.canUndo());
}

TEST(EditHistoryTest, ADragIsOneStepFromWhereItBeganToWhereItEnded) {
  EditHistory h;
  h.record(change(1000, 5, 6));
  h.beginDrag();
  for (int v = 11; v <= 40; ++v) h.record(change(1000, v - 1, v));
  h.endDrag();
  // Outside a drag each edit is a step of its own, even of the same parameter.
  h.record(change(1000, 40, 41));
  EXPECT_EQ(h.takeUndo()->changes.first().before, 40);
  const auto drag = h.takeUndo();
  ASSERT_TRUE(drag);
  ASSERT_EQ(drag->changes.size(), 1);
  EXPECT_EQ(drag->changes.first().before, 10);
  EXPECT_EQ(drag->changes.first().after, 40);
  EXPECT_EQ(h.takeUndo()->changes.first().after, 6);

  // A drag that ends where it began leaves no step.
  EditHistory back;
  back.beginDrag();
  back.record(change(1000, 10, 20));
  back.record(change(1000, 20, 10));
  back.endDrag();
  EXPECT_FALSE(back.canUndo());
}

TEST(EditHistoryTest, TheOldestStepsGoFirst) {
  EditHistory h;
  for (int i = 0; i < EditHistory::kMaxSteps + 5; ++i) h.record(change(1000, i, i + 1));
  int undone = 0;
  int oldest = -1;
  while (auto step = h.takeUndo()) {
    ++undone;
    oldest = step->changes.first().before;
  }
  EXPECT_EQ(undone, EditHistory::kMaxSteps);
  EXPECT_EQ(oldest, 5);
}
