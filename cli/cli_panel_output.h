#pragma once

#include "cli/cli_options.h"
#include "maintenance/panel_output.h"

#include <algorithm>
#include <cstdio>

// The panel's message lines on the terminal: errors and warnings on stderr, the rest on
// stdout (stderr when stdout carries a file, none with -q); the empty lines that part
// operations in the window are left out.
class CliPanelOutput : public zarvox::PanelOutput {
public:
  void addMessage(const QString& line) override {
    if (line.isEmpty()) return;
    const bool problem = line.startsWith(QLatin1String("ERROR")) || line.startsWith(QLatin1String("WARNING"));
    if (!problem && cliOptions().quiet) return;
    std::FILE* to = problem || cliOptions().dataOnStdout ? stderr : stdout;
    std::fprintf(to, "%s\n", line.toLocal8Bit().constData());
    std::fflush(to);
  }
  void clearMessages() override {}
  void showBusy(bool) override {}
  // Progress of long work on stderr, in steps of a tenth, when progress is wanted.
  void setProgressMaximum(int maximum) override {
    maximum_ = maximum;
    shownTenths_ = 0;
  }
  void setProgress(int position) override {
    if (maximum_ <= 0 || position <= 0 || !cliOptions().progress) return;
    // Some operations count one step past their maximum.
    const int tenths = int(std::min<qint64>(qint64(position) * 10 / maximum_, 10));
    if (tenths <= shownTenths_) return;
    shownTenths_ = tenths;
    std::fprintf(stderr, "progress: %d%%\n", tenths * 10);
    std::fflush(stderr);
  }
  void showBoardFields(const zarvox::BoardFields&) override {}
  void showFinalized(bool) override {}
  void showNewUserName(const QString&) override {}

private:
  int maximum_ = 0;
  int shownTenths_ = 0;
};
