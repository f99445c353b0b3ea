// zarvox5-configurator: the desktop program.
#include "maintenance/maintenance.h"
#include "app/update_panel_start.h"
#include "app/editor_window.h"
#include "app/program_start.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

using namespace zarvox;

namespace {

// Answered before the application object exists: it needs a display, and the answer
// needs none.
bool answeredWithoutWindow(int argc, char** argv) {
  // The scan starts at argv[1] so the program path is never read as an option, and the first
  // recognised flag wins: "--help --version" prints only the help text.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("zarvox5-configurator %s\n", ZARVOX_VERSION);
      return true;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "Usage: zarvox5-configurator [Qt options]\n\n"
          "Edits, updates and backs up a Zarvox.5 organ sound module over USB MIDI or an FTDI serial cable.\n"
          "\"Connect\" in the main window chooses the link; the log window shows every exchange.\n\n"
          "Options:\n"
          "  -h, --help     this text\n"
          "  --version      the program's version\n"
          "  -platform P    Qt's platform plugin (xcb, wayland, offscreen ...); other Qt options as usual\n\n"
          "zarvox5-cli offers the same operations without windows; zarvox5-sim is a software module.\n");
      return true;
    }
  }
  // Anything else, Qt's own options such as -platform included, is left for QApplication to parse.
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Both answers end the process with exit code 0, before any window or display is needed.
  if (answeredWithoutWindow(argc, argv)) return 0;
  // QApplication takes argc by reference and removes from argv the Qt options it consumes.
  QApplication app(argc, argv);
  nameApplication();
  QApplication::setDesktopFileName(QStringLiteral("zarvox5-configurator"));
  setProgramIcon();
  // The update and maintenance state of the run; the update panel shows it.
  Maintenance maintenance;
  // maintenance is declared before runProgram, which destroys its windows before returning, so it
  // outlives both; the two factories capture it by reference, so the editor window and the update
  // panel share one Maintenance.
  return runProgram(app, {[&maintenance](ShellWindows& shell) { return createEditorWindow(shell, maintenance); },
                          [&maintenance](ShellWindows& shell) { return createUpdatePanel(shell, maintenance); }});
}
