// zarvox5-shots: renders the windows with real content into PNG files, offscreen.
// Usage: zarvox5-shots OUTPUT_FOLDER [SIMULATOR_PID]  (ZARVOX_SERIAL_PORTS names the
// simulator's port; with its process id it is asked to announce a restart, which the log
// window's receive pump picks up).
// Each step leaves the program in the state the next one builds on; the main window's
// and the update panel's pictures join as steps of their own.
#include "editor/ui/find_bar.h"
#include "editor/ui/main_window.h"
#include "editor/ui/param_grid.h"
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/base/wait.h"
#include "link/command_layer.h"
#include "link/ui/deviceselect.h"
#include "maintenance/board_info.h"
#include "maintenance/maintenance.h"
#include "maintenance/ui/update_panel.h"
#include "shell/folders.h"
#include "shell/questions.h"
#include "shell/ui/help_viewer.h"
#include "shell/ui/lamp.h"
#include "shell/ui/log_window.h"
#include "shell/ui/readable_colour.h"
#include "tests/support/desktop_look.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace zarvox;
using namespace zarvox::test;

namespace {

QString outputFolder;
qint64 simulatorPid = 0;
int failures = 0;

void saveShot(QWidget& window, const QString& name) {
  QApplication::processEvents();
  const QString path = QDir(outputFolder).filePath(name + QStringLiteral(".png"));
  if (window.grab().save(path)) {
    std::printf("%s\n", qPrintable(path));
  } else {
    std::fprintf(stderr, "zarvox5-shots: could not write %s\n", qPrintable(path));
    ++failures;
  }
}

// The device dialog as the user meets it at Connect, with the cable chosen: the
// simulator's port is the last row, which the dialog selects when it comes up.
class ShootingChooser : public DeviceChooser {
public:
  ShootingChooser(Tdeviceselectbox& dialog, QString shotName) : dialog_(dialog), shotName_(std::move(shotName)) {}
  DeviceChoice chooseDevice(const QList<QStringList>& ftdiRows, int selectedRow) override {
    dialog_.setFtdiRows(ftdiRows, selectedRow);
    dialog_.show();
    dialog_.CheckBoxUseFTDI->click();
    saveShot(dialog_, shotName_);
    DeviceChoice choice;
    choice.ok = true;
    choice.useFtdi = true;
    choice.ftdiRow = dialog_.selectedFtdiRow();
    dialog_.hide();
    return choice;
  }

private:
  Tdeviceselectbox& dialog_;
  QString shotName_;
};

struct Session {
  LogWindow logWindow;
  std::unique_ptr<Tdeviceselectbox> deviceSelect = std::make_unique<Tdeviceselectbox>();
  HelpViewer helpViewer;
  Maintenance maintenance;
  std::unique_ptr<ShootingChooser> chooser;
  std::unique_ptr<MainWindow> mainWindow;
};

// Selects the first row with this editor and renders the main window.
bool shootRowWithEditor(Session& s, t_edit_type type, const QString& name) {
  const int row = s.mainWindow->firstRowWithEditor(type);
  if (row < 0 || !s.mainWindow->selectRow(row)) return false;
  WaitMs(300);  // one pass of the repaint timer
  saveShot(*s.mainWindow, name);
  return true;
}

// Connects through the device dialog (shot under `dialogShot`) and loads the values, in a
// main window and dialog made with the look in force.
bool connectFreshWindow(Session& s, const QString& dialogShot) {
  if (s.mainWindow) s.mainWindow->CloseLink();
  s.mainWindow.reset();
  s.chooser.reset();
  s.deviceSelect = std::make_unique<Tdeviceselectbox>();
  s.chooser = std::make_unique<ShootingChooser>(*s.deviceSelect, dialogShot);
  MainWindowHost host;
  host.deviceChooser = s.chooser.get();
  host.editorFilesFolder = folders().EditorFilesFolder;
  host.readFirmwareVersion = [&s] {
    BtnRefreshInfoClick(s.maintenance);
    return s.maintenance.BoardInfo.FirmwareVersion;
  };
  s.mainWindow = std::make_unique<MainWindow>(host);
  if (!s.mainWindow->editorFilesLoaded()) return false;
  s.mainWindow->ConnectAndLoad(ConnectOrigin::ConnectButton);
  return linkState().Connected;
}

// The contrast of every enabled text the main window shows: the grid's visible cells, its
// labels and buttons. Lamps are left out: a dark lamp's caption is dim on purpose.
void reportContrast(MainWindow& window, const QString& shot) {
  double lowest = 22;
  QString where;
  int measured = 0;
  const auto take = [&](double ratio, const QString& what) {
    ++measured;
    if (ratio < 4.5) std::printf("  %s: %.2f:1 at %s\n", qPrintable(shot), ratio, qPrintable(what));
    if (ratio < lowest) lowest = ratio, where = what;
  };
  QTableView& grid = *window.paramGrid;
  const QImage cells = grid.viewport()->grab().toImage();
  for (int row = 0; row < grid.model()->rowCount(); ++row)
    for (int column = 0; column < grid.model()->columnCount(); ++column) {
      const QModelIndex index = grid.model()->index(row, column);
      const QRect cell = grid.visualRect(index);
      if (grid.isRowHidden(row) || index.data().toString().trimmed().isEmpty() || !cells.rect().contains(cell)) continue;
      take(textContrast(cells, cell),
           QStringLiteral("grid row %1 column %2 \"%3\"").arg(row).arg(column).arg(index.data().toString()));
    }
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisible() || !w->isEnabled() || qobject_cast<Lamp*>(w)) continue;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(w)) text = button->text();
    if (text.trimmed().isEmpty()) continue;
    const QImage image = w->grab().toImage();
    take(textContrast(image, image.rect()), QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), text));
  }
  std::printf("%s: lowest contrast %.2f:1 (%s) of %d texts\n", qPrintable(shot), lowest, qPrintable(where), measured);
}

struct ShotStep {
  const char* name;
  std::function<bool(Session&)> run;
};

// The update panel of a connected program after "Board Info".
bool shootUpdatePanel(Session& s) {
  UpdatePanel panel(s.maintenance);
  panel.move(UpdatePanel::kDesignPlace);
  panel.show();
  const bool read = BtnRefreshInfoClick(s.maintenance);
  panel.updateControlStates();
  saveShot(panel, QStringLiteral("update_panel"));
  return read;
}

// Opens one file wherever a file is asked for; cancels the rest.
class OneFileQuestions : public Questions {
public:
  explicit OneFileQuestions(QString path) : path_(std::move(path)) {}
  void message(const QString&, BoxIcon) override {}
  Answer okCancel(const QString&, BoxIcon) override { return Answer::Cancel; }
  Answer yesNo(const QString&, BoxIcon) override { return Answer::No; }
  Answer yesNoCancel(const QString&, BoxIcon) override { return Answer::Cancel; }
  QString openFile(const FileQuestion&) override { return path_; }
  QString saveFile(const FileQuestion&) override { return {}; }

private:
  QString path_;
};

// The update panel halfway through a firmware upload chosen in its update menu: the bar,
// and the rate and time left in the status bar once they are known.
bool shootUploadHalfway(Session& s) {
  QTemporaryDir dir;
  const QString firmware = dir.filePath(QStringLiteral("firmware.bin"));
  QFile file(firmware);
  QByteArray image(131072, '\0');
  for (int i = 0; i < image.size(); ++i) image[i] = char(i * 7 + i / 4096);
  if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size()) return false;
  file.close();
  OneFileQuestions questions(firmware);
  UpdatePanel panel(s.maintenance, &questions);
  panel.move(UpdatePanel::kDesignPlace);
  panel.show();
  if (!BtnRefreshInfoClick(s.maintenance)) return false;
  bool shot = false;
  QObject::connect(panel.transferProgress, &QProgressBar::valueChanged, &panel, [&](int position) {
    if (shot || position * 2 < panel.transferProgress->maximum() || panel.transferRateLabel->text().isEmpty()) return;
    shot = true;
    panel.updateControlStates();
    saveShot(panel, QStringLiteral("update_panel_upload"));
  });
  panel.updateMenu->setCurrentIndex(1);
  emit panel.updateMenu->activated(1);
  return shot && s.maintenance.FirmwarePending;
}

const std::vector<ShotStep> steps = {
    {"main window connected through the device dialog, values loaded",
     [](Session& s) { return connectFreshWindow(s, QStringLiteral("device_dialog")); }},
    {"main window with a bit-box row selected",
     [](Session& s) { return shootRowWithEditor(s, et_bits, QStringLiteral("main_window")); }},
    {"main window with a drop-down row selected",
     [](Session& s) { return shootRowWithEditor(s, et_dropdown, QStringLiteral("main_window_dropdown")); }},
    {"main window with the find field narrowing the table",
     [](Session& s) {
       FindBar& find = *s.mainWindow->findBar;
       find.findField->setFocus();
       find.findField->setText(QStringLiteral("reverb"));
       if (const int row = s.mainWindow->paramGrid->firstShownRow(); row < 0 || !s.mainWindow->selectRow(row)) return false;
       WaitMs(300);  // one pass of the repaint timer
       saveShot(*s.mainWindow, QStringLiteral("main_window_find"));
       find.clear();
       return true;
     }},
    {"main window with a knob turned on the module, followed and marked",
     [](Session& s) {
       if (simulatorPid <= 0) return true;
       MainWindow& window = *s.mainWindow;
       window.followModuleBox->setChecked(true);
       const int before = window.paramEditor().selection.SelectedRow();
       if (::kill(pid_t(simulatorPid), SIGUSR1) != 0) return false;
       // The log window's pump reads the module's frame; the follow moves the selection.
       QDeadlineTimer deadline(3000);
       while (window.paramEditor().selection.SelectedRow() == before && !deadline.hasExpired()) WaitMs(20);
       WaitMs(150);  // the mark still strong, the repaint timer past
       saveShot(window, QStringLiteral("main_window_live"));
       window.followModuleBox->setChecked(false);
       return window.paramEditor().selection.SelectedRow() != before;
     }},
    {"log window after a few exchanges",
     [](Session& s) {
       QString reply;
       SendCmd(QStringLiteral("9990?"), 1000, reply);
       ReadParamBlock(1000, 16);
       if (simulatorPid > 0 && ::kill(pid_t(simulatorPid), SIGUSR2) == 0) {
         QDeadlineTimer deadline(3000);
         while (!s.logWindow.text().endsWith(u'>') && !deadline.hasExpired()) WaitMs(20);
       }
       s.logWindow.resize(520, 360);
       s.logWindow.show();
       saveShot(s.logWindow, QStringLiteral("log_window"));
       return true;
     }},
    {"help viewer with the editor's help",
     [](Session& s) {
       s.helpViewer.show();
       const bool shown = s.helpViewer.ShowHelpFile(folders().EditorFilesFolder + QStringLiteral("help_editor.txt"),
                                                    QStringLiteral("Editor Help"));
       saveShot(s.helpViewer, QStringLiteral("help_viewer"));
       return shown;
     }},
    {"update panel after Board Info", shootUpdatePanel},
    {"update panel with a firmware upload halfway", shootUploadHalfway},
    {"main window in a dark theme",
     [](Session& s) {
       DesktopLook look(darkFusionPalette());
       if (!connectFreshWindow(s, QStringLiteral("device_dialog_dark"))) return false;
       if (!shootRowWithEditor(s, et_track, QStringLiteral("main_window_dark"))) return false;
       reportContrast(*s.mainWindow, QStringLiteral("main_window_dark"));
       return true;
     }},
    {"main window at a 14 pt font",
     [](Session& s) {
       DesktopLook look(QApplication::palette(), 14);
       if (!connectFreshWindow(s, QStringLiteral("device_dialog_large_font"))) return false;
       if (!shootRowWithEditor(s, et_bits, QStringLiteral("main_window_large_font"))) return false;
       reportContrast(*s.mainWindow, QStringLiteral("main_window_large_font"));
       return true;
     }},
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "Usage: zarvox5-shots OUTPUT_FOLDER [SIMULATOR_PID]\n");
    return 2;
  }
  outputFolder = QString::fromLocal8Bit(argv[1]);
  if (argc == 3) simulatorPid = QByteArray(argv[2]).toLongLong();
  QDir().mkpath(outputFolder);
  Session session;
  for (const ShotStep& step : steps) {
    if (step.run(session)) continue;
    std::fprintf(stderr, "zarvox5-shots: %s failed; the log:\n%s\n", step.name, qPrintable(session.logWindow.text()));
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
