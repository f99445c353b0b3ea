#include "cli/board_commands.h"

#include "cli/cli_commands.h"
#include "cli/cli_panel_output.h"
#include "maintenance/board_info.h"
#include "maintenance/maintenance.h"

using namespace zarvox;

int runBoardInfo(const QStringList&, const QString&) {
  CliPanelOutput output;
  Maintenance maintenance(output);
  if (!ReadBoardInfo(maintenance)) return kExitFailure;  // its ERROR line is the reason
  std::printf("Finalized: %s\n", maintenance.finalizedLamp ? "yes" : "no");
  std::printf("Shadow flash: %s\n", maintenance.BoardInfo.HasShadowMem ? "yes" : "no");
  // Every line is printed; the panel's warnings have named each query on stderr.
  return maintenance.missingBoardValues.isEmpty() ? kExitOk : kExitFailure;
}
