#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace zarvox {

class DeviceChooser;
class Questions;

// Who started a connect: the Connect button brings up the log window on a failure or an
// old firmware; a configuration script shows the update panel for an old firmware instead.
enum class ConnectOrigin { ConnectButton, Script };

// What the main window needs from the rest of the program. main() wires the shell's
// windows, settings and folders and the update panel here; tests wire their own.
// Every member may stay empty: the window then goes without it (see each line).
struct MainWindowHost {
  // Message boxes; without it the texts only go to the log.
  Questions* questions = nullptr;
  // Answers the connect's device question; without it the window's own device dialog does.
  DeviceChooser* deviceChooser = nullptr;
  // EditorFilesFolder: the description files and help texts, with a trailing separator.
  QString editorFilesFolder;
  // The folder values files are proposed in (UserFolder); empty: the file dialog's own choice.
  QString userFolder;

  // Shows the log window and brings it to the front.
  std::function<void()> showLogWindow;
  // Shows the update panel (a script's connect to an old firmware).
  std::function<void()> showUpdatePanel;
  // Shows the help viewer, then loads the file into it with the title (ShowHelpFile).
  std::function<void(const QString& path, const QString& title)> showHelpFile;
  // Runs the update panel's "Board Info" action and gives BoardInfo.FirmwareVersion
  // (-1 when the module did not say); without it the version counts as unknown (-1).
  std::function<double()> readFirmwareVersion;
  // The module's owner name as the last board information read gave it; without it the
  // status bar shows no owner.
  std::function<QString()> moduleOwner;

  // The integer settings "MainFormTop", "MainFormLeft", "MainFormHeight".
  std::function<std::optional<int>(const QString& name)> readIntSetting;
  std::function<void(const QString& name, int value)> writeIntSetting;
};

}  // namespace zarvox
