/*
 * Implements PanelOutput by storing each call in a public field instead of showing it. Messages
 * and the busy and progress changes are kept in call order, so a test can check a whole sequence,
 * while the other calls keep only their latest value.
 */
#pragma once

#include "maintenance/panel_output.h"

#include <QStringList>
#include <vector>

namespace zarvox::test {

// Keeps what the maintenance operations show, for the tests to read.
class PanelRecorder : public PanelOutput {
public:
  void addMessage(const QString& line) override { messages.append(line); }
  void clearMessages() override { messages.clear(); }
  void showBusy(bool busy) override { busyChanges.push_back(busy); }
  void setProgressMaximum(int maximum) override { progressMaximum = maximum; }
  void setProgress(int position) override { progress.push_back(position); }
  void showBoardFields(const BoardFields& f) override { fields = f; }
  void showFinalized(bool on) override { finalized = on; }
  void showNewUserName(const QString& name) override { newUserName = name; }

  QStringList messages;
  std::vector<bool> busyChanges;
  int progressMaximum = -1;
  std::vector<int> progress;
  BoardFields fields;
  bool finalized = false;
  QString newUserName;
};

}  // namespace zarvox::test
