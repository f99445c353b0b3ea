/*
 * Runs the update panel's operations for the shell. Each run function creates a CliMaintenance for
 * the length of the call, calls the same procedure as the panel's button on cli.m(), and turns its
 * bool into an exit code through exitFor, or gives a reason through cliFail for particular cases.
 * Finalize and DSP update first read the board information quietly and fail if that read fails.
 * send-zudiriza and dsp-cancel check linkState().FtdiOpen before anything else, and all of them
 * rely on main having connected and filled cliOptions().
 */
#include "cli/maintenance_commands.h"

#include "cli/cli_commands.h"
#include "cli/cli_maintenance.h"
#include "link/base/link_state.h"
#include "maintenance/activation.h"
#include "maintenance/dsp_update.h"
#include "maintenance/finalize.h"
#include "maintenance/reinit_reboot.h"
#include "maintenance/sd_card_update.h"
#include "maintenance/zudiriza.h"
#include "shell/folders.h"

using namespace zarvox;

namespace {

// true gives kExitOk and false gives kExitFailure.
int exitFor(bool ok) { return ok ? kExitOk : kExitFailure; }

}  // namespace

int runActivate(const QStringList&, const QString&) {
  // The pending state lives in one run: "update ... --activate" is the way to activate
  // uploads; alone this only refreshes the board as the panel's button does with none pending.
  CliMaintenance cli;
  if (!ActivateUpdate(cli.m())) return kExitFailure;
  // When ActivateUpdate succeeds, nothing was pending in this separate run, so the command still
  // ends through cliFail and names the way to activate.
  return cliFail(QStringLiteral("nothing was pending in this run: upload and activate in one run with 'update ... --activate'"));
}

int runReInit(const QStringList&, const QString&) {
  CliMaintenance cli;
  return exitFor(BtnReInitClick(cli.m()));
}

int runReboot(const QStringList&, const QString&) {
  CliMaintenance cli;
  const bool ok = BtnRebootClick(cli.m());
  // A failed reboot while the serial link is open gets its own message; any other failure ends
  // plainly.
  if (!ok && linkState().FtdiOpen) return cliFail(QStringLiteral("the module did not answer after the reboot"));
  return exitFor(ok);
}

int runFinalize(const QStringList&, const QString&) {
  CliMaintenance cli;
  if (!cli.readBoardQuietly()) return cliFail(QStringLiteral("the board information could not be read"));
  if (cliOptions().nameSet) cli.m().newUserName = cliOptions().name;
  // The finalize procedure's Yes/No/Cancel question is answered in advance: Yes with
  // --init-presets, No without it.
  cli.questions().answerNextYesNoCancel(cliOptions().initPresets ? Answer::Yes : Answer::No);
  return exitFor(BtnFinalizeClick(cli.m()));
}

int runSdUpdate(const QStringList& args, const QString&) {
  const int line = args[0].toInt();  // checked before the connect
  CliMaintenance cli;
  return exitFor(ComboBoxSDcardUpdateChange(cli.m(), line));
}

int runSendZudiRiza(const QStringList& args, const QString&) {
  // Checked before the file is looked up, so a MIDI run fails without searching the updates
  // folder.
  if (!linkState().FtdiOpen) return cliFail(QStringLiteral("send-zudiriza works over the serial link only: use --serial"));
  const UpdateFile file = findUpdateFile(args[0]);
  if (!file.problem.isEmpty()) return cliFail(file.problem);
  CliMaintenance cli;
  return exitFor(SendZudiRiza(cli.m(), file.path));
}

int runDspUpdate(const QStringList&, const QString&) {
  CliMaintenance cli;
  if (!cli.readBoardQuietly()) return cliFail(QStringLiteral("the board information could not be read"));
  // --updater replaces the shared DreamDfuPath before the DSP update starts.
  if (!cliOptions().updater.isEmpty()) folders().DreamDfuPath = cliOptions().updater;
  return exitFor(StartDspUpdate(cli.m()));
}

int runDspCancel(const QStringList&, const QString&) {
  if (!linkState().FtdiOpen) return cliFail(QStringLiteral("dsp-cancel works over the serial link only: use --serial"));
  CliMaintenance cli;
  return exitFor(BtnCancelDFUClick(cli.m()));
}
