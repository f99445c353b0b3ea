/*
 * Brings the log window and the help viewer forward when they exist, and keeps the main window's
 * top, left and height in the settings store under fixed names.
 */
#include "app/shell_windows.h"

#include "shell/settings_store.h"
#include "shell/ui/help_viewer.h"
#include "shell/ui/log_window.h"
#include "shell/ui/window_place.h"

namespace zarvox {
namespace {

const WindowPlaceNames kMainPlaceNames{QStringLiteral("MainFormTop"), QStringLiteral("MainFormLeft"),
                                       QStringLiteral("MainFormHeight"), QString()};
const QPoint kMainDesignPosition(229, 180);

}  // namespace

void ShellWindows::showLogWindow() {
  // The pointer stays null until runProgram makes the log window after the main window, so a call
  // made earlier does nothing.
  if (!logWindow) return;
  logWindow->show();
  logWindow->raise();
  logWindow->activateWindow();
}

void ShellWindows::showHelp(const QString& path, const QString& title) {
  if (!helpViewer) return;
  helpViewer->showAndRaise();
  helpViewer->ShowHelpFile(path, title);
}

void restoreMainWindowPlace(QWidget& mainWindow) {
  // The store is opened anew on each call rather than held between restore and save.
  restoreWindowPlace(mainWindow, *openSettingsStore(), kMainPlaceNames, {kMainDesignPosition, mainWindow.size()});
}

void saveMainWindowPlace(const QWidget& mainWindow) { saveWindowPlace(mainWindow, *openSettingsStore(), kMainPlaceNames); }

}  // namespace zarvox
