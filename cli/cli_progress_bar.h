#pragma once

#include "cli/cli_panel_output.h"

#include <QElapsedTimer>

// The panel's lines as CliPanelOutput prints them, and its progress bar as one line on
// stderr when stderr is a terminal: blocks done, bytes per second and the time left.
class CliProgressBar : public CliPanelOutput {
public:
  CliProgressBar();
  ~CliProgressBar() override;

  void addMessage(const QString& line) override;
  void setProgressMaximum(int maximum) override;
  void setProgress(int position) override;

private:
  void draw();
  void clear();

  bool terminal_;
  bool shown_ = false;
  int maximum_ = 0;
  int position_ = 0;
  // Where the rate is counted from: the first position of a pass, and when it was.
  int startPosition_ = -1;
  QElapsedTimer sinceStart_;
  QElapsedTimer sinceDrawn_;
};
