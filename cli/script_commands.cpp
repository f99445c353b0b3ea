/*
 * Runs configuration scripts and writes or restores backups for the shell. runScript gives a
 * ScriptRunner the headless action list, so that the buttons a script names either run or report
 * why they can't, and it maps the result to an exit code; run-script and restore-voices both go
 * through it. saveBackup wraps a save procedure so that "-" writes to a temporary file that is
 * then copied to standard output through writeOutput.
 */
#include "cli/script_commands.h"

#include "cli/cli_commands.h"
#include "cli/cli_maintenance.h"
#include "cli/cli_options.h"
#include "cli/headless_actions.h"
#include "shell/named_actions.h"
#include "maintenance/file_checks.h"
#include "maintenance/preset_backup.h"
#include "maintenance/script_runner.h"
#include "maintenance/update_procedures.h"
#include "maintenance/voice_backup.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace zarvox;

namespace {

int runScript(CliMaintenance& cli, const QString& path) {
  // The result is ignored: the script runs even when the board read fails.
  cli.readBoardQuietly();  // the update words compare with the board's versions
  NamedActions actions;
  registerHeadlessActions(actions, cli.m());
  ScriptRunner runner(cli.m(), actions);
  // --no-shadow turns the shadow path off for the script's updates.
  runner.setUseShadowDf(!cliOptions().noShadow);
  const ScriptRunResult result = runner.RunScriptFile(path);
  if (result.ok()) return kExitOk;
  // When the script did not start or a command failed, the runner has already logged why, so no
  // second message is printed.
  if (!result.started) return kExitFailure;  // its ERROR line is the reason
  if (!result.failedCommand.isEmpty()) return kExitFailure;
  // Each collected problem is printed indented on stderr before the line that gives their count.
  for (const QString& p : result.problems) std::fprintf(stderr, "  %s\n", p.toLocal8Bit().constData());
  return cliFail(QStringLiteral("the script did not fully succeed: %1 problem(s)").arg(result.problems.size()));
}

}  // namespace

int runRunScript(const QStringList& args, const QString&) {
  CliMaintenance cli;
  return runScript(cli, args[0]);
}

int runRestoreVoices(const QStringList& args, const QString&) {
  CliMaintenance cli;
  return runScript(cli, args[0]);
}

namespace {

// A backup written to FILE, or for "-" to a file of its own that then goes to stdout.
int saveBackup(const QString& file, const std::function<bool(const QString&)>& save) {
  // A named file is written directly by the save procedure.
  if (!isStdio(file)) return save(file) ? kExitOk : kExitFailure;
  // The temporary folder is removed when the function returns, so the backup is read back before
  // then.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("backup"));
  // An unusable temporary folder, or a failed save, ends with kExitFailure and no extra message.
  if (!dir.isValid() || !save(path)) return kExitFailure;
  QFile saved(path);
  if (!saved.open(QIODevice::ReadOnly)) return cliFail(QStringLiteral("cannot read %1: %2").arg(path, saved.errorString()));
  return writeOutput(file, saved.readAll()) ? kExitOk : kExitFailure;
}

}  // namespace

int runBackupPresets(const QStringList& args, const QString& file) {
  const int last = LastPresetFromField(args[0]);
  CliMaintenance cli;
  // The lambda captures cli by reference; saveBackup calls it while cli is still alive.
  return saveBackup(file, [&](const QString& path) { return SavePresetBackup(cli.m(), last, path); });
}

int runRestorePresets(const QStringList& args, const QString&) {
  CliMaintenance cli;
  return RestorePresetBackup(cli.m(), args[0]) ? kExitOk : kExitFailure;
}

int runBackupVoices(const QStringList&, const QString& file) {
  CliMaintenance cli;
  return saveBackup(file, [&](const QString& path) { return SaveVoiceBackup(cli.m(), path); });
}
