#pragma once

#include "shell/named_actions.h"

#include <QString>
#include <functional>

class QWidget;

namespace zarvox {

class HelpViewer;
class LogWindow;
class Tdeviceselectbox;

// The shell's windows as the main window and the update panel reach them. The pointers
// are filled in start-up order: none exists yet while the main window is created.
struct ShellWindows {
  LogWindow* logWindow = nullptr;
  Tdeviceselectbox* deviceSelect = nullptr;
  HelpViewer* helpViewer = nullptr;
  QWidget* updatePanel = nullptr;
  // The update panel's "Board Info" action, which the connect sequence runs.
  std::function<bool()> boardInfoAction;
  // The main window's connect sequence as a script's "CONNECT" runs it.
  std::function<void()> connectAndLoad;
  // The buttons a script presses by caption: the main window's and the panel's.
  NamedActions namedActions;

  // Shows the log window and brings it to the front.
  void showLogWindow();
  // Shows the viewer (non-modal, brought up if open), then the file: ShowHelpFile.
  void showHelp(const QString& path, const QString& title);
};

// The main window keeps top, left and height ("MainFormTop", "MainFormLeft",
// "MainFormHeight"); the width stays that of its design. Read at creation, after the
// window took its design size; written at destruction.
void restoreMainWindowPlace(QWidget& mainWindow);
void saveMainWindowPlace(const QWidget& mainWindow);

}  // namespace zarvox
