/*
 * A placeholder main window with Connect, Log Window and Help buttons. The constructor restores
 * the saved window place, builds the buttons and then checks the editor's description files. When
 * any file is missing, it shows the message, leaves filesFound false and never shows the window.
 * The destructor saves the window place. Connect clears the log, connects through the shell's
 * device selection and opens the log window when that fails.
 */
#include "shell/app/main_window_stand_in.h"

#include "editor/editor_files.h"
#include "link/command_layer.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/ui/deviceselect.h"
#include "shell/app/shell_windows.h"
#include "shell/folders.h"
#include "shell/ui/widget_questions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace zarvox {

MainWindowStandIn::MainWindowStandIn(ShellWindows& shell) : shell_(shell) {
  setWindowTitle(QStringLiteral("Zarvox.5 Configurator Version 5.52x"));
  resize(1000, 700);
  restoreMainWindowPlace(*this);

  auto* central = new QWidget(this);
  auto* buttons = new QHBoxLayout;
  connectButton = new QPushButton(QStringLiteral("Connect"), central);
  logWindowButton = new QPushButton(QStringLiteral("Log Window"), central);
  helpButton = new QPushButton(QStringLiteral("Help"), central);
  for (QPushButton* b : {connectButton, logWindowButton, helpButton}) buttons->addWidget(b);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(central);
  layout->addLayout(buttons);
  layout->addWidget(new QLabel(QStringLiteral("The parameter table joins this window with the editor."), central), 1);
  setCentralWidget(central);

  connect(connectButton, &QPushButton::clicked, this, &MainWindowStandIn::connectToModule);
  connect(logWindowButton, &QPushButton::clicked, this, [this] { shell_.showLogWindow(); });
  connect(helpButton, &QPushButton::clicked, this, [this] {
    shell_.showHelp(folders().EditorFilesFolder + QStringLiteral("help_editor.txt"), QStringLiteral("Editor Help"));
  });

  // The return skips show(); createMainWindow reads filesFound so the caller can act on the hidden
  // window.
  if (!missingEditorFiles(folders().EditorFilesFolder).isEmpty()) {
    filesFound_ = false;
    WidgetQuestions(this).message(kEditorFilesMissingMessage);
    return;
  }
  show();
}

MainWindowStandIn::~MainWindowStandIn() { saveMainWindowPlace(*this); }

void MainWindowStandIn::connectToModule() {
  // Without a device selection window, Connect does nothing, not even clearing the log.
  if (!shell_.deviceSelect) return;
  ClearLog();
  // The result is stored even when false, so a failed attempt marks the link as not connected.
  linkState().Connected = ConnectDevice(*shell_.deviceSelect);
  if (!linkState().Connected) shell_.showLogWindow();
}

}  // namespace zarvox
