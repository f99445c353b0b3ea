// The help viewer, the message boxes, the main window's place, and the start-up order.
#include "link/base/log.h"
#include "link/ui/deviceselect.h"
#include "app/program_start.h"
#include "shell/ui/help_viewer.h"
#include "shell/ui/hinted_controls.h"
#include "shell/ui/lamp.h"
#include "shell/ui/log_window.h"
#include "shell/ui/widget_questions.h"
#include "tests/shell/temp_settings.h"
#include "tests/support/desktop_look.h"
#include "tests/support/temp_files.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>
#include <QWindow>
#include <qpa/qplatformwindow.h>
#include <algorithm>

using namespace zarvox;
using zarvox::test::writeFile;

namespace {

// Runs `answer` on the first modal window of type W once it is up.
template <typename W, typename F>
void whenModalAppears(F answer) {
  // The timer has no parent, so it lives past this call. The caller then opens the modal box,
  // which blocks, and the timer fires inside that box's own event loop.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
    // Every 10 ms it checks the active modal widget; a modal of another type, or none, is passed
    // over until one of type W is up.
    if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
      // deleteLater is used because the timer is still inside its own timeout signal when the
      // answer runs.
      poll->deleteLater();
      answer(w);
    }
  });
  poll->start(10);
}

// The text a desktop's window system puts in a window's title bar for its title.
struct TitleBar : QPlatformWindow {
  // formatWindowTitle is a protected static of QPlatformWindow. Deriving from it is only a way to
  // call it, with an em dash as the separator.
  static QString of(const QString& title) { return formatWindowTitle(title, QStringLiteral(" \u2014 ")); }
};

}  // namespace

// init and cleanup give each test a fresh TempSettings, so saved window places start empty and
// never leak into the next test.
class ShellWindowsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TempSettings> store;

private slots:
  void init() { store = std::make_unique<test::TempSettings>(); }
  void cleanup() { store.reset(); }

  // What a lamp shows and what a screen reader hears of it, through its changes.
  void lampsSayTheirStateAndLookOffWhenDark_data() {
    // In each row the colour and caption are set after the lamp is made. heard is the expected
    // spoken name: lit rows give the caption, dark rows give darkWords, and a dark row with no
    // darkWords gives the caption followed by "(off)".
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("darkWords");
    QTest::addColumn<QString>("heard");
    QTest::addColumn<bool>("lit");
    QTest::newRow("link lit") << QRgb(0x00FF00) << "FTDI"
                              << "not connected"
                              << "Link lamp: FTDI" << true;
    QTest::newRow("link dark, caption kept") << QRgb(0x003000) << "MIDI"
                                             << "not connected"
                                             << "Link lamp: not connected" << false;
    QTest::newRow("busy on") << QRgb(0xFF1000) << "BUSY"
                             << "idle"
                             << "Link lamp: BUSY" << true;
    QTest::newRow("busy never used") << QRgb(0x400000) << "BUSY"
                                     << "idle"
                                     << "Link lamp: idle" << false;
    QTest::newRow("dark without words") << QRgb(0x200000) << "BUSY"
                                        << ""
                                        << "Link lamp: BUSY (off)" << false;
  }
  void lampsSayTheirStateAndLookOffWhenDark() {
    QFETCH(QRgb, colour);
    QFETCH(QString, caption);
    QFETCH(QString, darkWords);
    QFETCH(QString, heard);
    QFETCH(bool, lit);
    QWidget window;
    // Made lit first: every case is a change of state, as the windows make it.
    auto* lamp = new Lamp(QStringLiteral("OK"), lit ? 0x003000 : 0x00FF00, &window);
    // The spoken name is this prefix, then ": ", then either the caption or the dark words.
    lamp->setSpokenName(QStringLiteral("Link lamp"), darkWords);
    lamp->setFixedSize(64, 26);
    window.show();
    // The wait lets the lamp be laid out and painted on a real window before grab copies it.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The caption is set before the colour, and the spoken name must reflect both changes.
    lamp->setCaption(caption);
    lamp->setColour(colour);
    QCOMPARE(lamp->accessibleName(), heard);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(lamp);
    QVERIFY(spoken);
    QCOMPARE(spoken->text(QAccessible::Name), heard);
    // The accessible description only ever reads "lit" or "dark", whatever the caption is.
    QCOMPARE(spoken->text(QAccessible::Description), lit ? QString("lit") : QString("dark"));

    // Inside the frame: mostly the lamp's colour; the caption stands out when lit and is
    // dim (no channel above 0x70) when dark.
    const QImage image = lamp->grab().toImage().copy(QRect(2, 2, 60, 22));
    int fill = 0, bright = 0, other = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        // Alpha is masked off so pixels are compared by their RGB only, the same form the row's
        // colour has.
        const QRgb p = image.pixel(x, y) & 0xFFFFFF;
        if (p == colour)
          ++fill;
        else if (std::max({qRed(p), qGreen(p), qBlue(p)}) > 0x70)
          ++bright;
        else
          ++other;
      }
    // More than half of the 1320 pixels in the area must be exactly the fill colour; on failure
    // the message prints the count.
    QVERIFY2(fill > image.width() * image.height() / 2, qPrintable(QString::number(fill)));
    if (lit) {
      QVERIFY(other > 20);  // the black caption on the bright fill
    } else {
      QCOMPARE(bright, 0);
      QVERIFY(other > 20);  // the caption is there, dim
    }
  }

  // A caption that goes back and forth between colours is drawn in the colour it has now,
  // on a light and on a dark theme (where it gets a ground of its own).
  void colouredCaptionsShowTheirCurrentColour_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light theme") << false;
    QTest::newRow("dark theme") << true;
  }
  void colouredCaptionsShowTheirCurrentColour() {
    QFETCH(bool, dark);
    // The dark row swaps in a dark Fusion palette; the light row keeps the current application
    // palette.
    const test::DesktopLook look(dark ? test::darkFusionPalette() : QApplication::palette());
    QWidget window;
    auto* button = colouredCaptionButton(QStringLiteral("Store Group Values"), "store", QString(), &window);
    // A bold caption has thicker strokes, so more of its pixels come out in the exact colour being
    // counted.
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    button->setFixedSize(180, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRgb red = 0xFF0000, teal = 0x008080;
    const auto pixelsOf = [](const QImage& image, QRgb colour) {
      int count = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == colour;
      return count;
    };
    // The colours alternate, so after the first pass each change returns to a colour drawn before,
    // and any pixel still in the previous colour fails the zero count.
    for (const QRgb colour : {red, teal, red, teal, red}) {
      setFixedTextColour(button, QColor::fromRgb(colour), QPalette::ButtonText);
      const QImage image = button->grab().toImage();
      const QRgb other = colour == red ? teal : red;
      QVERIFY2(pixelsOf(image, colour) > 20, qPrintable(QString::number(colour, 16)));
      // Only exact matches are counted, because antialiased edges blend into other shades; the
      // colour not in use must have none.
      QCOMPARE(pixelsOf(image, other), 0);
    }
  }

  void helpViewerStartsWithItsDesign() {
    HelpViewer viewer;
    QCOMPARE(viewer.titleLabel->text(), QString("Readme Viewer"));
    QVERIFY(viewer.titleLabel->font().bold());
    QCOMPARE(viewer.titleLabel->font().pixelSize(), 16);
    // The text area is left editable; a later test appends a note of the user's and expects it to
    // survive.
    QVERIFY(!viewer.helpText->isReadOnly());
    // These are the viewer's starting title, font and size, checked before any file is loaded.
    QCOMPARE(viewer.size(), QSize(568, 342));
  }

  void showHelpFileShowsPathTitleAndLines() {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "help_editor.txt",
                                   "\xef\xbb\xbf"
                                   "EDITOR HELP\r\n\r\nConnect first.\r\n");
    HelpViewer viewer;
    // On success the window title becomes the file's path, and the label shows the given title.
    QVERIFY(viewer.ShowHelpFile(path, "Editor Help"));
    QCOMPARE(viewer.windowTitle(), path);
    QCOMPARE(viewer.titleLabel->text(), QString("Editor Help"));
    // The text is cleaned as readHelpText does: the mark is removed, CR LF becomes a newline, and
    // the last line end is dropped.
    QCOMPARE(viewer.helpText->toPlainText(), QString("EDITOR HELP\n\nConnect first."));
    QVERIFY(!viewer.isVisible());  // the caller shows it
  }

  void showHelpFileWithoutAFileChangesNothing() {
    QTemporaryDir dir;
    HelpViewer viewer;
    // A failed load returns false and leaves the label and the empty text as they were.
    QVERIFY(!viewer.ShowHelpFile(dir.filePath("missing.txt"), "Editor Help"));
    QCOMPARE(viewer.titleLabel->text(), QString("Readme Viewer"));
    QCOMPARE(viewer.helpText->toPlainText(), QString());

    const QString path = writeFile(dir, "help_finalize.txt", "Update steps\n");
    QVERIFY(viewer.ShowHelpFile(path, "Update Instructions"));
    // A user's edit is made first, so the next failed load is checked against text that includes
    // it.
    viewer.helpText->appendPlainText("a note of the user's");
    const QString shown = viewer.helpText->toPlainText();
    // help_editor.txt was never written in this folder, so this load fails.
    QVERIFY(!viewer.ShowHelpFile(dir.filePath("help_editor.txt"), "Editor Help"));
    // After the failure the title, label and edited text all stay from the last successful load.
    QCOMPARE(viewer.windowTitle(), path);
    QCOMPARE(viewer.titleLabel->text(), QString("Update Instructions"));
    QCOMPARE(viewer.helpText->toPlainText(), shown);
  }

  void showHelpBringsUpTheViewerAndKeepsItsTextWhenClosed() {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "help.txt", "line\n");
    HelpViewer viewer;
    ShellWindows shell;
    // The shell is given this viewer, so showHelp works on the local object.
    shell.helpViewer = &viewer;
    // showHelp loads the file and also makes the viewer visible, unlike ShowHelpFile.
    shell.showHelp(path, "Editor Help");
    QVERIFY(viewer.isVisible());
    QCOMPARE(viewer.helpText->toPlainText(), QString("line"));
    viewer.close();
    QVERIFY(!viewer.isVisible());
    // With a missing file, showHelp still brings the viewer back up, showing the text it had
    // before it was closed.
    shell.showHelp(dir.filePath("gone.txt"), "Editor Help");
    QVERIFY(viewer.isVisible());
    QCOMPARE(viewer.helpText->toPlainText(), QString("line"));
  }

  void boxesOfferTheirAnswerSets_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("pressed");  // 0: the Escape key
    QTest::addColumn<Answer>("answer");
    // Button sets are compared as int flags, so the row holds the OR of the standard buttons.
    const int okCancel = QMessageBox::Ok | QMessageBox::Cancel;
    const int yesNo = QMessageBox::Yes | QMessageBox::No;
    const int yesNoCancel = yesNo | QMessageBox::Cancel;
    QTest::newRow("OK/Cancel: OK") << "okCancel" << okCancel << int(QMessageBox::Ok) << Answer::Ok;
    QTest::newRow("OK/Cancel: Cancel") << "okCancel" << okCancel << int(QMessageBox::Cancel) << Answer::Cancel;
    // Escape gives Cancel in the boxes that have a Cancel button; in Yes/No it gives No.
    QTest::newRow("OK/Cancel: Escape") << "okCancel" << okCancel << 0 << Answer::Cancel;
    QTest::newRow("Yes/No: Yes") << "yesNo" << yesNo << int(QMessageBox::Yes) << Answer::Yes;
    QTest::newRow("Yes/No: No") << "yesNo" << yesNo << int(QMessageBox::No) << Answer::No;
    QTest::newRow("Yes/No: Escape") << "yesNo" << yesNo << 0 << Answer::No;
    QTest::newRow("Yes/No/Cancel: No") << "yesNoCancel" << yesNoCancel << int(QMessageBox::No) << Answer::No;
    QTest::newRow("Yes/No/Cancel: Escape") << "yesNoCancel" << yesNoCancel << 0 << Answer::Cancel;
    // A message box offers OK alone; message returns nothing, so given keeps its starting Ok.
    QTest::newRow("message: OK") << "message" << int(QMessageBox::Ok) << int(QMessageBox::Ok) << Answer::Ok;
  }
  void boxesOfferTheirAnswerSets() {
    QFETCH(QString, kind);
    QFETCH(int, buttons);
    QFETCH(int, pressed);
    QFETCH(Answer, answer);
    int shownButtons = 0;
    QString shownText;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    // The answer is set up before the call because each question blocks in its modal loop until
    // the box is closed.
    whenModalAppears<QMessageBox>([&](QMessageBox* box) {
      shownButtons = int(box->standardButtons());
      shownText = box->text();
      shownIcon = box->icon();
      // A pressed value of 0 sends Escape instead of clicking a button.
      if (pressed)
        box->button(QMessageBox::StandardButton(pressed))->click();
      else
        QTest::keyClick(box, Qt::Key_Escape);
    });
    WidgetQuestions questions;
    Answer given = Answer::Ok;
    if (kind == "okCancel") given = questions.okCancel("Overwrite?", BoxIcon::Warning);
    if (kind == "yesNo") given = questions.yesNo("Overwrite?", BoxIcon::Warning);
    if (kind == "yesNoCancel") given = questions.yesNoCancel("Overwrite?", BoxIcon::Warning);
    if (kind == "message") questions.message("Overwrite?", BoxIcon::Warning);
    QCOMPARE(shownButtons, buttons);
    QCOMPARE(shownText, QString("Overwrite?"));
    QCOMPARE(shownIcon, QMessageBox::Warning);
    QCOMPARE(given, answer);
  }

  void boxIcons_data() {
    QTest::addColumn<BoxIcon>("icon");
    QTest::addColumn<QMessageBox::Icon>("shown");
    QTest::newRow("none") << BoxIcon::None << QMessageBox::NoIcon;
    QTest::newRow("information") << BoxIcon::Information << QMessageBox::Information;
    QTest::newRow("warning") << BoxIcon::Warning << QMessageBox::Warning;
    // BoxIcon::Error shows as QMessageBox::Critical; the other values keep their matching names.
    QTest::newRow("error") << BoxIcon::Error << QMessageBox::Critical;
  }
  void boxIcons() {
    QFETCH(BoxIcon, icon);
    QFETCH(QMessageBox::Icon, shown);
    // seen starts at Question, which no row expects, so the test fails if no box ever appears.
    QMessageBox::Icon seen = QMessageBox::Question;
    whenModalAppears<QMessageBox>([&](QMessageBox* box) {
      seen = box->icon();
      box->button(QMessageBox::Ok)->click();
    });
    WidgetQuestions().message("Done.", icon);
    QCOMPARE(seen, shown);
  }

  void saveFileProposesTheNameInTheFolder() {
    QTemporaryDir dir;
    QString title;
    whenModalAppears<QFileDialog>([&](QFileDialog* dialog) {
      title = dialog->windowTitle();
      static_cast<QDialog*>(dialog)->accept();  // the file dialog's own, reached through QDialog
    });
    // The question holds a title, a folder ending in a separator, a filter and a proposed name;
    // accepting without typing returns the folder joined with that name.
    const QString chosen = WidgetQuestions().saveFile(
        {"Save Preset Backup", dir.path() + '/', "Preset files (*.prs);;All files (*)", "presets.prs"});
    QCOMPARE(title, QString("Save Preset Backup"));
    QCOMPARE(chosen, dir.filePath("presets.prs"));
  }

  void mainWindowKeepsTopLeftAndHeightButNotWidth() {
    {
      // The block destroys the first window after saving, so the reopened window reads only what
      // is in the file.
      QWidget window;
      window.resize(1000, 700);
      restoreMainWindowPlace(window);
      // With nothing saved, restoring moves the window to this fixed place and leaves its size
      // alone.
      QCOMPARE(window.pos(), QPoint(229, 180));
      window.move(30, 40);
      window.resize(1200, 600);
      // Saving writes top, left and height from the window; width is never stored.
      saveMainWindowPlace(window);
    }
    // The file is read directly as INI, which shows the store writes INI keys under these names.
    QSettings settings(store->filePath(), QSettings::IniFormat);
    QCOMPARE(settings.value("MainFormTop").toInt(), 40);
    QCOMPARE(settings.value("MainFormLeft").toInt(), 30);
    QCOMPARE(settings.value("MainFormHeight").toInt(), 600);
    QVERIFY(!settings.contains("MainFormWidth"));
    QWidget reopened;
    reopened.resize(1000, 700);
    restoreMainWindowPlace(reopened);
    QCOMPARE(reopened.pos(), QPoint(30, 40));
    // Width stays at the 1000 the window had before restore; only the height 600 comes from the
    // file.
    QCOMPARE(reopened.size(), QSize(1000, 600));
  }

  // Named as the program names itself, each title bar shows the window's own caption alone.
  void titleBarsShowTheWindowsOwnCaptions() {
    // After the program names itself, formatting a title must leave each caption unchanged.
    nameApplication();
    QTemporaryDir dir;
    const QString help = writeFile(dir, "help_editor.txt", "Help\r\n");
    LogWindow log;
    Tdeviceselectbox deviceSelect;
    HelpViewer viewer;
    QVERIFY(viewer.ShowHelpFile(help, "Editor Help"));
    // The viewer's caption is the help file's path, as ShowHelpFile set it.
    const std::pair<QWidget*, QString> windows[] = {{&log, "Log Window"}, {&deviceSelect, "Select USB Device"}, {&viewer, help}};
    for (const auto& [window, caption] : windows) {
      window->show();
      QCOMPARE(window->windowTitle(), caption);
      // A window has a native handle only once it is shown, so the title is checked there after
      // show.
      QVERIFY(window->windowHandle());
      QCOMPARE(window->windowHandle()->title(), caption);
      QCOMPARE(TitleBar::of(window->windowHandle()->title()), caption);
      window->hide();
    }
  }

  void startUpMakesTheWindowsInOrderAndRunsUntilTheMainWindowCloses() {
    QStringList order;
    ProgramParts parts;
    QPointer<QWidget> mainWindow;
    bool mainClosedByTest = false;
    // Qt's own default before the program starts; the program's smaller limit while it runs.
    QPixmapCache::setCacheLimit(10240);
    int pixmapCacheKbWhileRunning = 0;
    // runProgram calls createMainWindow first; at that point the shell has no log window yet.
    parts.createMainWindow = [&](ShellWindows& shell) {
      order << QString("main: log %1").arg(shell.logWindow ? "exists" : "not yet");
      // This line is logged before the log window exists; the panel's check later finds it in the
      // log, so earlier lines are kept.
      LogLine("# main window made");
      auto window = std::make_unique<QWidget>();
      window->show();
      mainWindow = window.get();
      // The true here lets the program run on; the next test passes false and gets exit code 1.
      return MainWindowStart{std::move(window), true};
    };
    // The update panel is made second, after the log window, device dialog and help viewer all
    // exist.
    parts.createUpdatePanel = [&](ShellWindows& shell) {
      order << QString("panel: log, dialog and viewer %1")
                   .arg(shell.logWindow && shell.deviceSelect && shell.helpViewer ? "exist" : "missing");
      auto panel = std::make_unique<QWidget>();
      // Closing the other windows does not end the run; closing the main window does.
      QTimer::singleShot(0, panel.get(), [&shell, &pixmapCacheKbWhileRunning, p = panel.get()] {
        // The cache limit is read inside the running loop, where the program's own limit applies.
        pixmapCacheKbWhileRunning = QPixmapCache::cacheLimit();
        shell.showLogWindow();
        p->show();
        // A failing QVERIFY here returns only from this lambda, but the failure is still recorded
        // for the test.
        QVERIFY(shell.logWindow->text().contains("# main window made"));
        shell.logWindow->close();
        p->close();
      });
      // After 100 ms the main window is closed, and this alone ends runProgram's loop.
      QTimer::singleShot(100, panel.get(), [&] {
        mainClosedByTest = true;
        mainWindow->close();
      });
      return panel;
    };
    QCOMPARE(runProgram(*qApp, parts), 0);
    QVERIFY(mainClosedByTest);
    // While running, the limit must be at least kPixmapCacheKb and below Qt's 10240 default set
    // above.
    QVERIFY2(pixmapCacheKbWhileRunning >= kPixmapCacheKb && pixmapCacheKbWhileRunning < 10240,
             qPrintable(QString::number(pixmapCacheKbWhileRunning)));
    QCOMPARE(order, QStringList({"main: log not yet", "panel: log, dialog and viewer exist"}));
    // The QPointer is null, so the closed main window was destroyed before runProgram returned.
    QVERIFY(mainWindow.isNull());
    QSettings settings(store->filePath(), QSettings::IniFormat);
    // The log window's place is written on the way out, even though the log window was closed
    // earlier.
    QVERIFY(settings.contains("LogFormTop"));
    QVERIFY(settings.contains("LogFormWidth"));
  }

  void missingDescriptionFilesEndWithExitCodeOneAfterMakingTheWindows() {
    bool panelMade = false;
    ProgramParts parts;
    // false as the second field makes runProgram return 1.
    parts.createMainWindow = [](ShellWindows&) { return MainWindowStart{std::make_unique<QWidget>(), false}; };
    parts.createUpdatePanel = [&](ShellWindows&) {
      panelMade = true;
      return std::make_unique<QWidget>();
    };
    QCOMPARE(runProgram(*qApp, parts), 1);
    // The panel is still made, so every window is created before the run ends with code 1.
    QVERIFY(panelMade);
  }
};

// QTEST_MAIN starts a full QApplication, which the widgets, dialogs and window handles here need.
QTEST_MAIN(ShellWindowsTest)
#include "shell_windows_test.moc"
