/*
 * Runs the update command. checkUpdate checks the KIND FILE pairs before the connect. runUpdate
 * resolves every file, reads the board information, then runs each kind's procedure through
 * runKind in argument order, stopping at the first failure. It activates only with --activate and
 * only after every upload worked. updateKinds is the list that both the check and its message use.
 */
#include "cli/update_command.h"

#include "cli/cli_commands.h"
#include "cli/cli_maintenance.h"
#include "maintenance/activation.h"
#include "maintenance/update_procedures.h"

using namespace zarvox;

const QStringList& updateKinds() {
  static const QStringList kinds = {QStringLiteral("firmware"), QStringLiteral("eeprom"),   QStringLiteral("fpga"),
                                    QStringLiteral("scan"),     QStringLiteral("wavesets"), QStringLiteral("taperings"),
                                    QStringLiteral("fir"),      QStringLiteral("presets")};
  return kinds;
}

namespace {

bool runKind(Maintenance& m, const QString& kind, const QString& path) {
  // Only the fpga and scan procedures take the shadow choice.
  const bool shadow = !cliOptions().noShadow;
  if (kind == u"firmware") return UpdateFirmware(m, path);
  if (kind == u"eeprom") return UpdateEeprom(m, path);
  if (kind == u"fpga") return UpdateFpga(m, path, shadow);
  if (kind == u"scan") return UpdateScanDriver(m, path, shadow);
  if (kind == u"wavesets") return UpdateWavesets(m, path);
  if (kind == u"taperings") return UpdateTaperings(m, path);
  if (kind == u"fir") return UpdateFirCoefficients(m, path);
  // presets is the fall-through case; checkUpdate lets only the listed kinds reach here.
  return UpdatePresetBlock(m, path);
}

}  // namespace

QString checkUpdate(const QStringList& args) {
  // For example, "firmware a.bin eeprom" has three arguments and is rejected.
  if (args.size() % 2 != 0) return QStringLiteral("update takes pairs of KIND FILE");
  for (int i = 0; i < args.size(); i += 2)
    if (!updateKinds().contains(args[i]))
      return QStringLiteral("unknown kind %1: one of %2").arg(args[i], updateKinds().join(u' '));
  return {};
}

int runUpdate(const QStringList& args, const QString&) {
  // Every file is found before the first upload: a set is sent whole or not at all.
  QStringList paths;
  // i starts at 1 so that only the files are resolved; paths[k] belongs to the pair that begins at
  // args[2k].
  for (int i = 1; i < args.size(); i += 2) {
    const UpdateFile file = findUpdateFile(args[i]);
    if (!file.problem.isEmpty()) return cliFail(file.problem);
    paths << file.path;
  }
  CliMaintenance cli;
  Maintenance& m = cli.m();
  if (!cli.readBoardQuietly()) return cliFail(QStringLiteral("the board information could not be read"));
  m.verifyUploads = cliOptions().verify;
  for (int i = 0; i < args.size(); i += 2) {
    // For example, i = 2 (the second pair) uses paths[1].
    if (runKind(m, args[i], paths[i / 2])) continue;
    // Whatever this run left pending is not activated: the set is not whole.
    return cliFail(QStringLiteral("%1 update failed; nothing activated").arg(args[i]));
  }
  if (cliOptions().activate) return ActivateUpdate(m) ? kExitOk : kExitFailure;
  // Uploaded but not activated is still success (exit 0), with a hint on stderr.
  if (m.FirmwarePending || m.EepromPending)
    std::fprintf(stderr, "zarvox5-cli: uploaded, not activated: add --activate to activate in the same run\n");
  return kExitOk;
}
