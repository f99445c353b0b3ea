// zarvox5-configurator: the desktop program.
#include "shell/app/main_window_stand_in.h"
#include "shell/app/program_start.h"

#include <QApplication>

using namespace zarvox;

namespace {

// Builds the window and reads whether its description files were found, so runProgram gets both
// together.
MainWindowStart createMainWindow(ShellWindows& shell) {
  auto window = std::make_unique<MainWindowStandIn>(shell);
  const bool filesFound = window->filesFound();
  return {std::move(window), filesFound};
}

}  // namespace

// Hands the window factory to runProgram, whose return value becomes the process exit code.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zarvox5-configurator"));
  QApplication::setApplicationDisplayName(QStringLiteral("Zarvox.5 Configurator"));
  return runProgram(app, {createMainWindow, {}});
}
