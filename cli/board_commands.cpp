#include "cli/board_commands.h"

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/cli_panel_output.h"
#include "link/base/link_state.h"
#include "maintenance/board_info.h"
#include "maintenance/maintenance.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

using namespace zarvox;

namespace {

// The board read keeps its fields and summary lines for the command's own output: they
// are its result, printed with -q too. Errors go to stderr as they come.
class BoardRecord : public CliPanelOutput {
public:
  void addMessage(const QString& line) override {
    if (line.startsWith(QLatin1String("ERROR")) || line.startsWith(QLatin1String("WARNING")))
      CliPanelOutput::addMessage(line);
    else if (!line.isEmpty())
      lines << line;
  }
  void showBoardFields(const BoardFields& shown) override { fields = shown; }
  QStringList lines;
  BoardFields fields;
};

// The scan driver's name as the summary shows it: "ZudiRiza ID: 50.12 [name]".
QString scanDriverName(const QStringList& lines) {
  for (const QString& line : lines)
    if (line.startsWith(QLatin1String("ZudiRiza ID: ")) && line.endsWith(u']')) return line.section(u'[', 1).chopped(1);
  return {};
}

}  // namespace

namespace {

// The board as printed, but not whole: the reason on a line of its own, after the warnings
// that named each query.
int boardIncomplete(const Maintenance& maintenance) {
  const QStringList& missing = maintenance.missingBoardValues;
  if (missing.isEmpty()) return kExitOk;
  const bool lost = !linkState().FtdiOpen && !linkState().MidiOpen;
  return cliFail(QStringLiteral("%1 board value%2 did not arrive (%3)%4")
                     .arg(missing.size())
                     .arg(missing.size() == 1 ? "" : "s")
                     .arg(missing.join(QStringLiteral(", ")))
                     .arg(lost ? QStringLiteral("; the link to the module was lost") : QString()));
}

}  // namespace

int runBoardInfo(const QStringList&, const QString&) {
  BoardRecord output;
  Maintenance maintenance(output);
  if (!ReadBoardInfo(maintenance)) return kExitFailure;  // its ERROR line is the reason
  const bool finalized = maintenance.finalizedLamp;
  const bool shadow = maintenance.BoardInfo.HasShadowMem;
  if (cliOptions().json) {
    const QJsonObject board{
        {QStringLiteral("customerName"), output.fields.currentUserName},
        {QStringLiteral("serial"), output.fields.serialNumber},
        {QStringLiteral("fpga"), output.fields.fpgaVersion},
        {QStringLiteral("firmware"), output.fields.firmwareVersion},
        {QStringLiteral("zudirizaId"), output.fields.scanVersion},
        {QStringLiteral("scanDriver"), scanDriverName(output.lines)},
        {QStringLiteral("dspVersion"), output.fields.dspVersion},
        {QStringLiteral("finalized"), finalized},
        {QStringLiteral("shadowFlash"), shadow},
    };
    std::printf("%s", QJsonDocument(board).toJson(QJsonDocument::Indented).constData());
    return boardIncomplete(maintenance);
  }
  // Every line is printed; the panel's warnings have named each missing query on stderr.
  for (const QString& line : output.lines) std::printf("%s\n", line.toLocal8Bit().constData());
  std::printf("Finalized: %s\n", finalized ? "yes" : "no");
  std::printf("Shadow flash: %s\n", shadow ? "yes" : "no");
  return boardIncomplete(maintenance);
}
