#pragma once

#include "app/program_start.h"

namespace zarvox {

class Maintenance;

// The parameter editor's main window, wired to the shell's windows, the settings store,
// the folders and the board information of `maintenance`.
MainWindowStart createEditorWindow(ShellWindows& shell, Maintenance& maintenance);

}  // namespace zarvox
