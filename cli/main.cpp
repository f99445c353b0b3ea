// zarvox5-cli: talks to a module over the serial cable without windows.
#include "cli/stderr_log.h"
#include "link/link_state.h"
#include "link/reply_parse.h"
#include "link/serial_frames.h"
#include "link/serial_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

using namespace zarvox;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int fail(const QString& reason) {
  std::fprintf(stderr, "zarvox5-cli: %s\n", reason.toLocal8Bit().constData());
  return kExitFailure;
}

// Opens the cable whose serial number or device path is `which` and waits for the prompt.
bool connectSerial(const QString& which) {
  if (QFileInfo(which).isAbsolute()) {
    QByteArray ports = qgetenv("ZARVOX_SERIAL_PORTS");
    qputenv("ZARVOX_SERIAL_PORTS", ports.isEmpty() ? which.toLocal8Bit() : ports + ':' + which.toLocal8Bit());
  }
  RefreshFtdiDevices();
  const auto& rows = linkState().FtdiDevices;
  for (int row = 0; row < int(rows.size()); ++row) {
    if (rows[row].serialNumber != which.toLocal8Bit()) continue;
    if (!OpenFtdiDevice(row)) return false;
    SetLineSpeed(57600);
    if (SyncPrompt()) {
      linkState().FtdiOpen = true;
      return true;
    }
    LogLine("### ERROR: Sync failed");
    CloseFtdiDevice();
    return false;
  }
  LogLine(QStringLiteral("### ERROR: No serial device %1 found!").arg(which));
  return false;
}

int runCmd(const QString& text) {
  if (!SendLineAwaitPrompt(text, 1000)) return fail(QStringLiteral("no reply to \"%1\"").arg(text));
  std::printf("%s\n", linkState().LastSerialReply.toLocal8Bit().constData());
  return linkState().LastSerialReply.contains(QLatin1String("ERR")) ? kExitFailure : 0;
}

int runValues(int first, int count) {
  SetParamReceivedHandler([](int32_t p, int32_t v) {
    std::printf("%d=%d\n", p, v);
    std::fflush(stdout);
  });
  // One frame carries at most 256 values.
  for (int at = first; at < first + count; at += 128) {
    if (!ReadValueFrame(at, std::min(128, first + count - at)))
      return fail(QStringLiteral("reading values from #%1 failed").arg(at));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("zarvox5-cli"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Talks to a Zarvox.5 module.\n\nCommands:\n"
      "  cmd TEXT             send a command line, print the reply line\n"
      "  values FIRST COUNT   read COUNT values from parameter FIRST, print number=value lines"));
  parser.addHelpOption();
  QCommandLineOption serialOpt(QStringLiteral("serial"), QStringLiteral("Serial number or device path of the cable."),
                               QStringLiteral("SERIAL|PATH"));
  QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("Print the program's log lines to stderr."));
  parser.addOption(serialOpt);
  parser.addOption(logOpt);
  parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("cmd or values"));
  if (!parser.parse(app.arguments())) {
    std::fprintf(stderr, "%s\n%s", parser.errorText().toLocal8Bit().constData(), parser.helpText().toLocal8Bit().constData());
    return kExitUsage;
  }
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);

  const QStringList args = parser.positionalArguments();
  const QString command = args.value(0);
  const bool validCmd = command == QLatin1String("cmd") && args.size() == 2;
  bool firstOk = false, countOk = false;
  const int first = args.value(1).toInt(&firstOk);
  const int count = args.value(2).toInt(&countOk);
  const bool validValues = command == QLatin1String("values") && args.size() == 3 && firstOk && countOk &&
                           first >= 0 && count > 0 && first + count <= 65536;
  if (!parser.isSet(serialOpt) || (!validCmd && !validValues)) {
    std::fprintf(stderr, "%s", parser.helpText().toLocal8Bit().constData());
    return kExitUsage;
  }

  StderrLog stderrLog;
  if (parser.isSet(logOpt)) AttachLogView(&stderrLog);
  if (!connectSerial(parser.value(serialOpt))) return fail(QStringLiteral("no module answers on ") + parser.value(serialOpt));
  const int rc = validCmd ? runCmd(args[1]) : runValues(first, count);
  CloseFtdiDevice();
  return rc;
}
