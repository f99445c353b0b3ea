// The main window connects to a module, presses "Get All Values" and writes what its grid
// then shows: one "number,value,fresh" or "number,value,stale" line per parameter row, fresh
// where the row shows a value as read from the module. For the fault campaign
// (scripts/faults.sh), which starts the simulator with its faults.
//
//   window_get_all_run --serial PATH | --midi NAME -o FILE
//
// Exit 0 when both reads (the connect's and the button's) read every value; 1 with an
// "ERROR: ..." line otherwise; 2 for wrong arguments.
#include "editor/ui/main_window.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "tests/support/link_reset.h"
#include "tests/support/scripted_chooser.h"
#include "tests/ui/main_window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTextStream>
#include <cstdio>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// Writes the log to stderr as the CLI's --log does, so a run's output tells what happened.
class ErrorLog : public LogView {
public:
  void appendLogLine(const QString& line) override { std::fprintf(stderr, "%s\n", qPrintable(line)); }
  void clearLogLines() override {}
};

int fail(const QString& why) {
  std::fprintf(stderr, "ERROR: %s\n", qPrintable(why));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  const qsizetype out = args.indexOf(QStringLiteral("-o"));
  const bool serial = args.value(0) == u"--serial";
  if (args.size() != 4 || out != 2 || (!serial && args.value(0) != u"--midi")) {
    std::fprintf(stderr, "usage: window_get_all_run --serial PATH | --midi NAME -o FILE\n");
    return 2;
  }
  if (serial) qputenv("ZARVOX_SERIAL_PORTS", args.value(1).toLocal8Bit());
  ScriptedChooser chooser = serial ? ScriptedChooser::lastCable() : ScriptedChooser(ScriptedChooser::midi());
  ErrorLog log;
  AttachLogView(&log);
  RecordedHost recorded;
  MainWindowHost host = recorded.host(shippedEditorFiles());
  host.deviceChooser = &chooser;
  int exitCode = 0;
  {
    MainWindow window(host);
    window.show();
    window.connectButton->click();
    if (!linkState().Connected) {
      exitCode = fail(QStringLiteral("the window did not connect"));
    } else {
      const bool connectReadAll = window.paramEditor().table.rowsNotFromModule() == 0;
      window.getAllButton->click();
      const ParamTable& table = window.paramEditor().table;
      const int unread = table.rowsNotFromModule();
      if (!connectReadAll || unread > 0)
        exitCode = fail(QStringLiteral("the window shows %1 values not read from the module").arg(unread));
      QFile file(args.value(3));
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(QStringLiteral("cannot write ") + file.fileName());
      QTextStream csv(&file);
      for (int row = 1; row < table.rows(); ++row) {
        const int number = table.cellInt(ParamTable::ColNumber, row, -1);
        if (number < 0) continue;
        csv << number << ',' << table.cell(ParamTable::ColValue, row) << ',' << (table.valueFromModule(row) ? "fresh" : "stale")
            << '\n';
      }
    }
    window.CloseLink();
  }
  resetLink(serial ? LinkPorts::Serial : LinkPorts::SerialAndMidi);
  DetachLogView(&log);
  return exitCode;
}
