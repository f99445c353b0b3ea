/*
 * Test helpers for driving the main window: a recording host that keeps int settings in a map and
 * counts the panels the window asks to show, a writer of editor description files, a reader of the
 * simulator's verbose output that picks out settings commands, and timers that answer the device
 * dialog. answerDeviceDialog only polls, so it must be armed before the click that opens the
 * dialog; the host's lambdas capture the RecordedHost, which must outlive any window built from
 * it.
 */
#include "tests/ui/main_window_fixture.h"

#include "link/command_layer.h"
#include "link/reply_parse.h"
#include "link/ui/deviceselect.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace zarvox::test {

MainWindowHost RecordedHost::host(const QString& editorFilesFolder) {
  MainWindowHost h;
  h.questions = &questions;
  h.editorFilesFolder = editorFilesFolder;
  h.showLogWindow = [this] { ++logWindowShown; };
  h.showUpdatePanel = [this] { ++updatePanelShown; };
  h.showHelpFile = [this](const QString& path, const QString& title) { helpShown = {path, title}; };
  // The firmware and owner hooks go over the real command layer to whatever is connected, giving
  // -1.0 or an empty string when the command fails.
  h.readFirmwareVersion = [] {
    QString reply;
    return SendCmd(QStringLiteral("254?"), 1000, reply) ? ParseLeadingFloat(reply) : -1.0;
  };
  h.moduleOwner = [] {
    QString reply;
    return SendCmd(QStringLiteral("9990?"), 1000, reply) ? reply : QString();
  };
  // A name that was never written reads as no value at all, not as 0.
  h.readIntSetting = [this](const QString& name) -> std::optional<int> {
    if (!settings.contains(name)) return std::nullopt;
    return settings.value(name);
  };
  h.writeIntSetting = [this](const QString& name, int value) { settings[name] = value; };
  return h;
}

EditorFolder::EditorFolder(const QStringList& params, const QStringList& analog, const QStringList& buttons,
                           const QStringList& dropDowns) {
  const std::pair<const char*, const QStringList*> files[] = {{"Zarvox5_EditArrDesc.zarvox", &params},
                                                              {"Zarvox5_AnalogAssign.zarvox", &analog},
                                                              {"Zarvox5_ButtonAssign.zarvox", &buttons},
                                                              {"Zarvox5_DropDowns.zarvox", &dropDowns}};
  for (const auto& [name, lines] : files) {
    QFile f(dir_.filePath(QLatin1String(name)));
    // Every line, the last included, ends in CRLF; a file that cannot be opened is left unwritten.
    if (f.open(QIODevice::WriteOnly)) f.write((lines->join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
  }
}

QString shippedEditorFiles() { return QCoreApplication::applicationDirPath() + QStringLiteral("/editor_files/"); }

CountingSim::CountingSim(const QStringList& extraArgs) : sim_(QStringList{QStringLiteral("--verbose")} + extraArgs) {}

void CountingSim::readMore() { seen_ += QString::fromLocal8Bit(sim_.errorOutput()); }

// The 1511? query serves as a fence: once its echo shows in the log, all earlier commands have
// been logged. For example, with unread output "'1002=5' -> ok '1511?' ->", this returns
// ["1002=5"] and consumed_ moves past the fence, so the next call starts after it.
QStringList CountingSim::settingsSinceLastCall() {
  readMore();
  // Searching only from here keeps an echo of 1511? from an earlier call from ending this span.
  const qsizetype mark = seen_.size();
  QString reply;
  SendCmd(QStringLiteral("1511?"), 1000, reply);
  const QString sentinel = QStringLiteral("'1511?' ->");
  QDeadlineTimer deadline(5000);
  while (seen_.indexOf(sentinel, mark) < 0 && !deadline.hasExpired()) {
    QTest::qWait(5);
    readMore();
  }
  const qsizetype end = seen_.indexOf(sentinel, mark);
  const QString span = seen_.mid(consumed_, (end < 0 ? seen_.size() : end) - consumed_);
  // If the echo never arrives within 5 s, everything read so far is returned and consumed.
  consumed_ = end < 0 ? seen_.size() : end + sentinel.size();
  QStringList settings;
  static const QRegularExpression setting(QStringLiteral("'(\\d+=-?\\d+)' ->"));
  for (auto it = setting.globalMatch(span); it.hasNext();) settings.append(it.next().captured(1));
  return settings;
}

void answerDeviceDialog(MainWindow& window, std::function<void(Tdeviceselectbox&)> answer) {
  // The dialog is modal and is opened by a later click, so a 10 ms timer checks for it rather than
  // waiting on it.
  auto* poll = new QTimer(&window);
  auto started = std::make_shared<QDeadlineTimer>(10000);
  QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, answer, started] {
    Tdeviceselectbox& dialog = window.deviceDialog();
    if (started->hasExpired()) {
      poll->deleteLater();
      dialog.reject();  // never hang a test on a dialog nobody answers
      return;
    }
    if (!dialog.isVisible()) return;
    poll->stop();
    poll->deleteLater();
    answer(dialog);
  });
  poll->start(10);
}

void answerSerialChoice(MainWindow& window, const SimProcess& sim) {
  // Set before the dialog lists ports, so the simulator's link path shows in the cable table.
  qputenv("ZARVOX_SERIAL_PORTS", sim.linkPath().toLocal8Bit());
  answerDeviceDialog(window, [path = sim.linkPath()](Tdeviceselectbox& dialog) {
    if (!dialog.CheckBoxUseFTDI->isChecked()) dialog.CheckBoxUseFTDI->click();
    for (int row = 0; row < dialog.cableTable->rowCount(); ++row)
      if (dialog.cableTable->item(row, 1)->text() == path) dialog.cableTable->selectRow(row);
    dialog.OKButton->click();
  });
}

void connectSerialThroughDialog(MainWindow& window, const SimProcess& sim) {
  answerSerialChoice(window, sim);
  window.connectButton->click();
}

int moduleValue(int param) {
  QString reply;
  return QueryParam(param, 500, reply) ? ParseLeadingInt(reply) : -1;
}

int paintedPixels(QWidget* widget, QRgb colour) {
  QWidget* over = widget->parentWidget();
  // Grabbing from the parent at the widget's geometry also captures anything painted over it;
  // alpha is masked off before comparing.
  const QImage image = over ? over->grab(widget->geometry()).toImage() : widget->grab().toImage();
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == colour;
  return count;
}

}  // namespace zarvox::test
