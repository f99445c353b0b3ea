/*
 * Fills a NamedActions list with the buttons a script may name when no window exists. Buttons
 * whose work can run here get a callable that returns whether it worked. Close shuts both links
 * and marks the link as not connected. The panel buttons call the maintenance procedures on the
 * Maintenance passed in, which is captured by reference and so must outlive the actions. Buttons
 * that need a window or a file chosen by a person are registered as unavailable, each with the
 * reason it gives.
 */
#include "cli/headless_actions.h"

#include "editor/jump_sections.h"
#include "link/base/link_state.h"
#include "link/midi_port_management.h"
#include "link/serial/serial_line.h"
#include "maintenance/board_info.h"
#include "maintenance/dsp_update.h"
#include "maintenance/finalize.h"
#include "maintenance/maintenance.h"
#include "shell/named_actions.h"
#include "maintenance/reinit_reboot.h"

using namespace zarvox;

void registerHeadlessActions(NamedActions& actions, Maintenance& m) {
  const QString noWindow = QStringLiteral("it needs the program's window.");
  const QString noFile = QStringLiteral("it asks for a file; use the matching zarvox5-cli command.");
  for (const char* caption : {"Get All Values", "Get Group", "Set Group", "Help", "Store Group Values", "Update/Finalize Panel"})
    actions.addUnavailable(NamedActions::MainBitmapButtons, QString::fromLatin1(caption), noWindow);
  // Every jump button of every section in kJumpSections is named by its caption and marked
  // unavailable, like the main bitmap buttons above.
  for (const JumpSection& section : kJumpSections)
    for (const JumpButton& jump : section.jumps)
      actions.addUnavailable(NamedActions::MainBitmapButtons, QString::fromLatin1(jump.caption), noWindow);
  actions.add(NamedActions::MainPlainButtons, QStringLiteral("Close"), [] {
    CloseMidiPorts();
    CloseFtdiDevice();
    // Cleared after both links are closed, so that later checks of the link state see no
    // connection.
    linkState().Connected = false;
    return true;
  });
  actions.addUnavailable(NamedActions::MainPlainButtons, QStringLiteral("Log Window"), noWindow);
  for (const char* caption : {"Save values...", "Compare with file...", "Send values from file..."})
    actions.addUnavailable(NamedActions::MainPlainButtons, QString::fromLatin1(caption), noFile);
  actions.add(NamedActions::PanelBitmapButtons, QStringLiteral("Board Info"), [&m] { return BtnRefreshInfoClick(m); });
  // The Finalize button's caption is passed as a callable on m rather than as a fixed text.
  actions.add(
      NamedActions::PanelBitmapButtons, [&m] { return FinalizeCaption(m); }, [&m] { return BtnFinalizeClick(m); });
  actions.add(NamedActions::PanelBitmapButtons, QStringLiteral("ReInit"), [&m] { return BtnReInitClick(m); });
  actions.add(NamedActions::PanelBitmapButtons, QStringLiteral("ReBoot"), [&m] { return BtnRebootClick(m); });
  actions.add(NamedActions::PanelBitmapButtons, QStringLiteral("Cancel DSP Update"), [&m] { return BtnCancelDFUClick(m); });
  for (const char* caption : {"Execute INI", "Backup Voices", "Restore Voices", "Send ZudiRiza (temp)"})
    actions.addUnavailable(NamedActions::PanelBitmapButtons, QString::fromLatin1(caption), noFile);
}
