#pragma once

#include "maintenance/panel_output.h"

#include <cstdio>

// The panel's message lines on the terminal: errors and warnings on stderr, the rest on
// stdout; the empty lines that part operations in the window are left out.
class CliPanelOutput : public zarvox::PanelOutput {
public:
  void addMessage(const QString& line) override {
    if (line.isEmpty()) return;
    const bool problem = line.startsWith(QLatin1String("ERROR")) || line.startsWith(QLatin1String("WARNING"));
    std::FILE* to = problem ? stderr : stdout;
    std::fprintf(to, "%s\n", line.toLocal8Bit().constData());
    std::fflush(to);
  }
  void clearMessages() override {}
  void showBusy(bool) override {}
  void setProgressMaximum(int) override {}
  void setProgress(int) override {}
  void showBoardFields(const zarvox::BoardFields&) override {}
  void showFinalized(bool) override {}
  void showNewUserName(const QString&) override {}
};
