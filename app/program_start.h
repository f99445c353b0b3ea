#pragma once

#include "app/shell_windows.h"

#include <QWidget>
#include <functional>
#include <memory>

class QApplication;

namespace zarvox {

struct MainWindowStart {
  std::unique_ptr<QWidget> window;
  // False when a description file was missing: the window showed its message, the other
  // windows are still made, and the program ends with exit code 1 instead of running.
  bool filesFound = true;
};

// The windows other subsystems make; the shell makes the log window, the device
// dialog and the help viewer itself.
struct ProgramParts {
  std::function<MainWindowStart(ShellWindows&)> createMainWindow;
  // Optional until the update panel exists.
  std::function<std::unique_ptr<QWidget>(ShellWindows&)> createUpdatePanel;
};

// The names the program goes by (its settings, the window system's class). It sets no
// display name: the window system would add that to every title bar.
void nameApplication();

// The program's icon for every window (the window system's title bar and task list): the
// installed theme icon when there is one, else the copy built into the program.
void setProgramIcon();

// The limit of Qt's cache of drawn pixmaps while the program runs, at one device pixel to the
// pixel (a screen with more gets it times their square): about twice what all the program's
// windows take when each is drawn once.
inline constexpr int kPixmapCacheKb = 1024;

// Creates the windows in order (main window, log window, device dialog, help viewer,
// update panel), runs until the main window closes, and destroys them in reverse order;
// each writes its settings as it goes. Returns the program's exit code.
int runProgram(QApplication& app, const ProgramParts& parts);

}  // namespace zarvox
