#pragma once

#include <QWidget>
#include <memory>

namespace zarvox {

class Maintenance;
struct ShellWindows;

// The update panel as start-up creates it, fifth: its "Help" shows the shell's viewer,
// and the shell's "Board Info" action (the connect sequence runs it) reads the board into
// `maintenance`, which must outlive the panel.
std::unique_ptr<QWidget> createUpdatePanel(ShellWindows& shell, Maintenance& maintenance);

}  // namespace zarvox
