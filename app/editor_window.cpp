#include "app/editor_window.h"

#include "editor/ui/main_window.h"
#include "link/command_layer.h"
#include "link/ui/deviceselect.h"
#include "maintenance/board_info.h"
#include "maintenance/maintenance.h"
#include "shell/folders.h"
#include "shell/settings_store.h"
#include "shell/ui/widget_questions.h"

namespace zarvox {
namespace {

// The device dialog is made after the main window; the connect asks it through this.
class ShellDeviceChooser : public DeviceChooser {
public:
  explicit ShellDeviceChooser(ShellWindows& shell) : shell_(shell) {}
  DeviceChoice chooseDevice(const QList<QStringList>& ftdiRows, int selectedRow) override {
    if (!shell_.deviceSelect) return {};
    return shell_.deviceSelect->chooseDevice(ftdiRows, selectedRow);
  }

private:
  ShellWindows& shell_;
};

// Owns what the host points to, for as long as the window lives.
class EditorWindow : public MainWindow {
public:
  EditorWindow(MainWindowHost host, std::unique_ptr<ShellDeviceChooser> chooser, std::unique_ptr<WidgetQuestions> questions)
      : MainWindow(std::move(host)), chooser_(std::move(chooser)), questions_(std::move(questions)) {}

private:
  std::unique_ptr<ShellDeviceChooser> chooser_;
  std::unique_ptr<WidgetQuestions> questions_;
};

}  // namespace

MainWindowStart createEditorWindow(ShellWindows& shell, Maintenance& maintenance) {
  auto chooser = std::make_unique<ShellDeviceChooser>(shell);
  auto questions = std::make_unique<WidgetQuestions>();
  MainWindowHost host;
  host.questions = questions.get();
  host.deviceChooser = chooser.get();
  host.editorFilesFolder = folders().EditorFilesFolder;
  host.userFolder = folders().UserFolder;
  host.showLogWindow = [&shell] { shell.showLogWindow(); };
  host.showUpdatePanel = [&shell] {
    if (!shell.updatePanel) return;
    shell.updatePanel->show();
    shell.updatePanel->raise();
  };
  host.showHelpFile = [&shell](const QString& path, const QString& title) { shell.showHelp(path, title); };
  // The panel's "Board Info" action when the panel exists, else the same read headless.
  host.readFirmwareVersion = [&shell, &maintenance] {
    if (shell.boardInfoAction)
      shell.boardInfoAction();
    else
      BtnRefreshInfoClick(maintenance);
    return maintenance.BoardInfo.FirmwareVersion;
  };
  host.moduleOwner = [&maintenance] { return maintenance.BoardInfo.UserName; };
  host.readIntSetting = [](const QString& name) { return readIntSetting(*openSettingsStore(), name); };
  host.writeIntSetting = [](const QString& name, int value) { openSettingsStore()->setValue(name, value); };
  maintenance.deviceChooser = chooser.get();
  auto window = std::make_unique<EditorWindow>(std::move(host), std::move(chooser), std::move(questions));
  window->registerNamedActions(shell.namedActions);
  // A reboot that does not come back closes the link the way the window's Close does.
  MainWindow* shown = window.get();
  maintenance.CloseLink = [shown] { shown->CloseLink(); };
  shell.connectAndLoad = [shown] { shown->ConnectAndLoad(ConnectOrigin::Script); };
  const bool loaded = window->editorFilesLoaded();
  return {std::move(window), loaded};
}

}  // namespace zarvox
