// zarvox5-configurator: the desktop program.
#include "maintenance/maintenance.h"
#include "app/update_panel_start.h"
#include "app/editor_window.h"
#include "app/program_start.h"

#include <QApplication>

using namespace zarvox;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  nameApplication();
  // The update and maintenance state of the run; the update panel shows it.
  Maintenance maintenance;
  return runProgram(app, {[&maintenance](ShellWindows& shell) { return createEditorWindow(shell, maintenance); },
                          [&maintenance](ShellWindows& shell) { return createUpdatePanel(shell, maintenance); }});
}
