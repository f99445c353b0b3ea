#pragma once

#include "cli/cli_options.h"
#include "cli/cli_panel_output.h"
#include "cli/cli_questions.h"
#include "maintenance/maintenance.h"

#include <QString>

// The maintenance state of one CLI run, answered by the command line's options.
class CliMaintenance {
public:
  CliMaintenance() : questions_(cliOptions().yes), m_(output_) { m_.setQuestions(&questions_); }
  zarvox::Maintenance& m() { return m_; }
  CliQuestions& questions() { return questions_; }
  // The board information the program reads when it connects, without its lines.
  bool readBoardQuietly();

private:
  CliPanelOutput output_;
  CliQuestions questions_;
  zarvox::Maintenance m_;
};

// An update file named on the command line: a path from the current folder, or a bare
// name from the current folder or else the updates folder (only there with --updates).
struct UpdateFile {
  QString path;     // found: the full path
  QString problem;  // not found: every path looked at
};
UpdateFile findUpdateFile(const QString& file);
