/*
 * Builds the update panel and wires it both ways with the shell: its help and connect requests go
 * through ShellWindows, and it installs the Board Info action that the editor's firmware read
 * looks for at call time.
 */
#include "app/update_panel_start.h"

#include "maintenance/board_info.h"
#include "maintenance/maintenance.h"
#include "maintenance/ui/update_panel.h"
#include "app/shell_windows.h"

namespace zarvox {

std::unique_ptr<QWidget> createUpdatePanel(ShellWindows& shell, Maintenance& maintenance) {
  auto panel = std::make_unique<UpdatePanel>(maintenance);
  panel->showHelp = [&shell](const QString& path, const QString& title) { shell.showHelp(path, title); };
  // Once this is set, createEditorWindow's readFirmwareVersion takes this path instead of calling
  // BtnRefreshInfoClick itself.
  shell.boardInfoAction = [&maintenance] { return BtnRefreshInfoClick(maintenance); };
  panel->connectAndLoad = [&shell] {
    if (shell.connectAndLoad) shell.connectAndLoad();
  };
  panel->useNamedActions(shell.namedActions);
  shell.updatePanel = panel.get();
  return panel;
}

}  // namespace zarvox
