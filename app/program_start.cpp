#include "app/program_start.h"

#include "link/ui/deviceselect.h"
#include "shell/last_link_settings.h"
#include "shell/long_operation.h"
#include "shell/ui/help_viewer.h"
#include "shell/ui/log_window.h"

#include <QApplication>
#include <QIcon>
#include <QPixmapCache>
#include <QScreen>
#include <algorithm>

// The icon's resource lives in this static library: naming its loader keeps the linker
// from dropping it.
static void initIconResource() { Q_INIT_RESOURCE(app_icon); }

namespace zarvox {

void nameApplication() { QApplication::setApplicationName(QStringLiteral("zarvox5-configurator")); }

void setProgramIcon() {
  initIconResource();
  QApplication::setWindowIcon(
      QIcon::fromTheme(QStringLiteral("zarvox5-configurator"), QIcon(QStringLiteral(":/icons/zarvox5-configurator.svg"))));
}

int runProgram(QApplication& app, const ProgramParts& parts) {
  // The style keeps its drawings of buttons and frames here, keyed on the widget's palette: a
  // widget given a new palette is drawn anew, so Qt's 10 MB default would fill with drawings
  // no window shows any more. All the windows drawn once take about half a megabyte.
  qreal pixelRatio = 1;
  for (const QScreen* screen : QGuiApplication::screens()) pixelRatio = std::max(pixelRatio, screen->devicePixelRatio());
  QPixmapCache::setCacheLimit(qRound(kPixmapCacheKb * pixelRatio * pixelRatio));
  ShellWindows shell;
  MainWindowStart main = parts.createMainWindow(shell);
  QWidget* mainWindow = main.window.get();

  // From here on log lines show in the window, including those written before it existed.
  auto logWindow = std::make_unique<LogWindow>(mainWindow);
  shell.logWindow = logWindow.get();
  LastLinkSettings lastLink;
  auto deviceSelect = std::make_unique<Tdeviceselectbox>(mainWindow);
  deviceSelect->setLastLinkStore(&lastLink);
  shell.deviceSelect = deviceSelect.get();
  auto helpViewer = std::make_unique<HelpViewer>();
  shell.helpViewer = helpViewer.get();
  std::unique_ptr<QWidget> updatePanel;
  if (parts.createUpdatePanel) updatePanel = parts.createUpdatePanel(shell);
  shell.updatePanel = updatePanel.get();

  // Only the main window ends the run; the others just hide when closed.
  for (QWidget* w : {static_cast<QWidget*>(deviceSelect.get()), updatePanel.get()})
    if (w) w->setAttribute(Qt::WA_QuitOnClose, false);
  app.setQuitOnLastWindowClosed(true);
  // Quitting under a running operation stops it at its next boundary, so the process ends
  // with its windows rather than running the operation on unseen.
  QObject::connect(&app, &QGuiApplication::lastWindowClosed, [] { LongOperation::requestStop(); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { LongOperation::requestStop(); });

  if (!main.filesFound || !mainWindow) return 1;
  return app.exec();
  // The windows go in reverse order of creation; the main window writes its place last.
}

}  // namespace zarvox
