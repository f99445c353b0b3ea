// The update panel: its controls and hints, the state timer's table, the busy lamp, its
// settings between runs, "Board Info" against the simulator, the message field and the
// transfer rate.
#include "editor/ui/lamp.h"
#include "link/base/link_state.h"
#include "link/serial/serial_line.h"
#include "maintenance/board_info.h"
#include "maintenance/maintenance.h"
#include "maintenance/ui/message_field.h"
#include "maintenance/ui/progress_rate.h"
#include "maintenance/ui/update_panel.h"
#include "maintenance/ui/update_panel_start.h"
#include "shell/app/shell_windows.h"
#include "shell/folders.h"
#include "shell/settings_store.h"
#include "shell/ui/help_viewer.h"
#include "tests/link/link_fixture.h"
#include "tests/link/sim_serial.h"
#include "tests/shell/scripted_questions.h"
#include "tests/shell/temp_settings.h"
#include "tests/support/sim_process.h"
#include "tests/ui/main_window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace zarvox;
using namespace zarvox::test;

namespace {

void resetLink() {
  CloseFtdiDevice();
  linkState().FtdiDevice.reset();
  linkState().Connected = false;
  linkState().MidiOpen = false;
  qunsetenv("ZARVOX_SERIAL_PORTS");
}

QRgb textColour(const QWidget* w, QPalette::ColorRole role) { return w->palette().color(QPalette::Active, role).rgb() & 0xFFFFFF; }

// Which controls can be used, in the order of the state table's columns.
struct Usable {
  bool operations;  // "Board Info", "Finalize", "ReBoot", "ReInit"
  bool help;
  bool menus;       // the update and SD-card menus
  bool ftdiOnly;    // "Cancel DSP Update", "Send ZudiRiza (temp)"
};

void checkUsable(const UpdatePanel& p, Usable u) {
  for (const QWidget* w : {static_cast<const QWidget*>(p.boardInfoButton), static_cast<const QWidget*>(p.finalizeButton),
                           static_cast<const QWidget*>(p.rebootButton), static_cast<const QWidget*>(p.reinitButton)})
    QVERIFY2(w->isEnabled() == u.operations, qPrintable(w->objectName()));
  QCOMPARE(p.helpButton->isEnabled(), u.help);
  QCOMPARE(p.updateMenu->isEnabled(), u.menus);
  QCOMPARE(p.sdCardMenu->isEnabled(), u.menus);
  QCOMPARE(p.cancelDspButton->isEnabled(), u.ftdiOnly);
  QCOMPARE(p.sendZudiRizaButton->isEnabled(), u.ftdiOnly);
}

}  // namespace

class UpdatePanelTest : public QObject {
  Q_OBJECT

private slots:
  void cleanup() { resetLink(); }

  void firstCreationWithAnEmptyStoreOpensAtTheDesignPlace() {
    TempSettings store;
    Maintenance m;
    const QString dfuBefore = folders().DreamDfuPath;
    {
      UpdatePanel panel(m, nullptr);
      QCOMPARE(panel.windowTitle(), QString("Zarvox.5 Update/Finalize"));
      QCOMPARE(panel.pos(), QPoint(514, 300));
      QCOMPARE(panel.size(), QSize(544, 521));
      QCOMPARE(panel.minimumWidth(), 544);
      QCOMPARE(panel.maximumWidth(), 544);
      QCOMPARE(panel.minimumHeight(), 521);
      QCOMPARE(panel.newUserNameField->text(), QString("Meridane"));
      QCOMPARE(m.newUserName, QString("Meridane"));
      QVERIFY(panel.currentUserNameField->text().isEmpty());
      QVERIFY(panel.currentUserNameField->isReadOnly());
      QCOMPARE(panel.firmwareVersionField->text(), QString("0.0"));
      QCOMPARE(panel.fpgaVersionField->text(), QString("00000000"));
      QCOMPARE(panel.scanVersionField->text(), QString("0"));
      QVERIFY(panel.messageField->lines().isEmpty());
      QCOMPARE(panel.lastPresetField->text(), QString("0"));
      QVERIFY(panel.useShadowCheckBox->isChecked());
      QVERIFY(!panel.useShadowCheckBox->isEnabled());
      QCOMPARE(panel.statusBar()->currentMessage(), QString("Move button over item for description"));
      QCOMPARE(panel.stateTimer.interval(), 350);
      QVERIFY(panel.stateTimer.isActive());
      QCOMPARE(panel.finalizedLamp->colour(), QRgb(0x003000));
      QCOMPARE(panel.finalizedLamp->text(), QString("FINALIZED"));
      panel.move(40, 60);
      panel.resize(544, 700);
    }
    const auto settings = openSettingsStore();
    QCOMPARE(settings->value("FinalizeFormTop").toInt(), 60);
    QCOMPARE(settings->value("FinalizeFormLeft").toInt(), 40);
    QCOMPARE(settings->value("FinalizeFormHeight").toInt(), 700);
    QCOMPARE(settings->value("FinalizeDreamDfuPath").toString(), dfuBefore);
    // Only read, never written.
    QVERIFY(!settings->contains("FinalizeUserName"));

    UpdatePanel again(m, nullptr);
    QCOMPARE(again.pos(), QPoint(40, 60));
    QCOMPARE(again.size(), QSize(544, 700));
  }

  void storedUserNameAndUpdaterPathAreTakenAtCreation() {
    TempSettings store;
    const QString dfuBefore = folders().DreamDfuPath;
    {
      const auto settings = openSettingsStore();
      settings->setValue("FinalizeUserName", "Organ Hall");
      settings->setValue("FinalizeDreamDfuPath", "/nowhere/DreamDFU.exe");
    }
    Maintenance m;
    {
      UpdatePanel panel(m, nullptr);
      // The stored name goes to the new-name field; the current name waits for the board.
      QCOMPARE(panel.newUserNameField->text(), QString("Organ Hall"));
      QCOMPARE(m.newUserName, QString("Organ Hall"));
      QVERIFY(panel.currentUserNameField->text().isEmpty());
      QCOMPARE(folders().DreamDfuPath, QString("/nowhere/DreamDFU.exe"));
      panel.newUserNameField->setText("Music Shop");
      QCOMPARE(m.newUserName, QString("Music Shop"));
    }
    QCOMPARE(openSettingsStore()->value("FinalizeDreamDfuPath").toString(), QString("/nowhere/DreamDFU.exe"));
    folders().DreamDfuPath = dfuBefore;
  }

  void controlsCarryTheirCaptionsHintsAndNames_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    const QString reboot = "Reload all Zarvox.5 defaults (warm boot)";
    QTest::newRow("Board Info") << "boardInfoButton" << "Board Info" << "";
    QTest::newRow("Help") << "helpButton" << "Help" << "";
    QTest::newRow("Finalize") << "finalizeButton" << "Finalize"
                              << "Send user name to Zarvox.5, init preset memory and set \"Factory Defaults\" mem";
    QTest::newRow("ReBoot") << "rebootButton" << "ReBoot" << reboot;
    QTest::newRow("ReInit") << "reinitButton" << "ReInit" << reboot;
    QTest::newRow("Cancel DSP Update") << "cancelDspButton" << "Cancel DSP Update"
                                       << "Cancel DSP update (with FTDI connection only)";
    QTest::newRow("Send ZudiRiza") << "sendZudiRizaButton" << "Send ZudiRiza (temp)"
                                   << "Send a ZudiRiza DAT file to FPGA ZudiRiza Loader and execute temporary ZudiRiza - FTDI only!";
    QTest::newRow("update menu") << "updateMenu" << "Update via MIDI or FTDI Device..."
                                 << "Do update either via MIDI SysEx (slow - may take up to 10 minutes) or FTDI cable/device "
                                    "(takes up to 4 minutes)";
    QTest::newRow("SD-card menu") << "sdCardMenu" << "Update via SD Card..." << "Update via SD Card (Slot Adaptor required)";
    QTest::newRow("current name") << "currentUserNameField" << "" << "User Name as read from Zarvox.5 board";
    QTest::newRow("new name") << "newUserNameField" << "Meridane" << "Enter new User Name (only letters)";
    QTest::newRow("messages") << "messageField" << "" << "Ctrl-C to copy selected info";
    QTest::newRow("progress") << "transferProgress" << "" << "Send/Read Progress";
    QTest::newRow("shadow") << "useShadowCheckBox" << "Use Shadow DF" << "";
    QTest::newRow("BUSY") << "busyLamp" << "BUSY" << "";
  }

  void controlsCarryTheirCaptionsHintsAndNames() {
    QFETCH(QString, object);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    TempSettings store;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    auto* w = panel.findChild<QWidget*>(object);
    QVERIFY(w);
    QString shown;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) shown = b->text();
    else if (auto* c = qobject_cast<QComboBox*>(w)) shown = c->currentText();
    else if (auto* e = qobject_cast<QLineEdit*>(w)) shown = e->text();
    else if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
    QCOMPARE(shown, caption);
    QCOMPARE(w->statusTip(), hint);
    QCOMPARE(w->toolTip(), hint);
    QVERIFY(!w->accessibleName().isEmpty());
  }

  void everyControlAndLabelHasAnAccessibleNameAndTheLabelsAreThere() {
    TempSettings store;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    for (QWidget* w : panel.centralWidget()->findChildren<QWidget*>()) {
      if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
          qobject_cast<QLineEdit*>(w) || qobject_cast<QProgressBar*>(w) || qobject_cast<QPlainTextEdit*>(w))
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->metaObject()->className() + QString(" ") + w->objectName()));
    }
    QStringList labels;
    for (QLabel* l : panel.centralWidget()->findChildren<QLabel*>()) labels << l->text();
    for (const char* text : {"Current User Name", "New User Name", "Serial #", "FPGA #", "FW #", "Scan#", "DSP#",
                             "Presets 0 to ", "Use the Zarvox.5 Updater for", "fully automated updates!", "FTDI only!"})
      QVERIFY2(labels.contains(text), text);
    QStringList boxes;
    for (QGroupBox* b : panel.centralWidget()->findChildren<QGroupBox*>()) boxes << b->title();
    for (const char* title : {"Zarvox Board Info", "Updating", "Preset Backup/Restore"}) QVERIFY2(boxes.contains(title), title);
    QCOMPARE(panel.updateMenu->count(), 10);
    QCOMPARE(panel.updateMenu->itemText(9), QString("DSP (by DreamDFU)"));
    QCOMPARE(panel.sdCardMenu->count(), 7);
    QCOMPARE(panel.sdCardMenu->itemText(6), QString("Presets"));
    // Leave out what comes with later work rather than showing dead buttons.
    for (const char* later : {"Execute INI", "Backup Presets", "Restore Presets", "Backup Voices", "Restore Voices"})
      for (QAbstractButton* b : panel.findChildren<QAbstractButton*>()) QVERIFY2(b->text() != later, later);
  }

  void stateTimerFollowsTheLinkAndTheBusyState() {
    TempSettings store;
    SimProcess sim;
    QVERIFY(sim.started());
    Maintenance m;
    UpdatePanel panel(m, nullptr);

    // Before any connection only Help.
    checkUsable(panel, {false, true, false, false});

    // The cable open (the connect has not verified the module yet): the FTDI-only buttons.
    QVERIFY(openSimulator(sim));
    QTRY_VERIFY(panel.cancelDspButton->isEnabled());
    checkUsable(panel, {false, true, false, true});

    linkState().Connected = true;
    QTRY_VERIFY(panel.finalizeButton->isEnabled());
    checkUsable(panel, {true, true, true, true});

    // During an operation everything but Help is off, and the lamp is lit.
    m.SetBusy(true);
    QCOMPARE(panel.busyLamp->colour(), QRgb(0xFF1000));
    QTRY_VERIFY(!panel.finalizeButton->isEnabled());
    checkUsable(panel, {false, true, false, false});
    m.SetBusy(false);
    QCOMPARE(panel.busyLamp->colour(), QRgb(0x200000));
    QTRY_VERIFY(panel.finalizeButton->isEnabled());
    checkUsable(panel, {true, true, true, true});

    // A control an operation switched keeps its state until the state changes.
    panel.rebootButton->setEnabled(false);
    QTest::qWait(2 * UpdatePanel::kStateTimerMs);
    QVERIFY(!panel.rebootButton->isEnabled());

    CloseFtdiDevice();
    linkState().Connected = false;
    QTRY_VERIFY(!panel.finalizeButton->isEnabled());
    checkUsable(panel, {false, true, false, false});
  }

  void overMidiTheFtdiOnlyButtonsStayOff() {
    TempSettings store;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    // The state pass reads the link's flags only; no ports are needed to set them.
    linkState().MidiOpen = true;
    linkState().Connected = true;
    panel.updateControlStates();
    checkUsable(panel, {true, true, true, false});
  }

  void useShadowFollowsTheBoardsShadowArea() {
    TempSettings store;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    m.BoardInfo.HasShadowMem = true;
    panel.useShadowCheckBox->setChecked(false);
    panel.updateControlStates();
    QVERIFY(panel.useShadowCheckBox->isEnabled());
    // Whether it is ticked stays the person's choice.
    QVERIFY(!panel.useShadowCheckBox->isChecked());
    m.SetBusy(true);
    panel.updateControlStates();
    QVERIFY(panel.useShadowCheckBox->isEnabled());
    m.SetBusy(false);
    m.BoardInfo.HasShadowMem = false;
    panel.updateControlStates();
    QVERIFY(!panel.useShadowCheckBox->isEnabled());
  }

  void pendingUploadsTurnFinalizeIntoARedActivate_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("firmware") << 0;
    QTest::newRow("EEPROM") << 1;
    QTest::newRow("FPGA") << 2;
  }

  void pendingUploadsTurnFinalizeIntoARedActivate() {
    QFETCH(int, which);
    TempSettings store;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    panel.show();
    linkState().Connected = true;
    QTRY_COMPARE(textColour(panel.finalizeButton, QPalette::ButtonText), QRgb(0xFF8020));
    QCOMPARE(panel.finalizeButton->text(), QString("Finalize"));
    QVERIFY(!panel.activatePendingLabel->isVisible());

    bool* flag[] = {&m.FirmwarePending, &m.EepromPending, &m.FpgaPending};
    *flag[which] = true;
    QTRY_COMPARE(panel.finalizeButton->text(), QString("Activate"));
    QCOMPARE(textColour(panel.finalizeButton, QPalette::ButtonText), QRgb(0xFF0000));
    QVERIFY(panel.activatePendingLabel->isVisible());
    QCOMPARE(panel.activatePendingLabel->text(), QString("Click \"Activate\" when ALL necessary files have been uploaded!"));
    QCOMPARE(textColour(panel.activatePendingLabel, QPalette::WindowText), QRgb(0xFF0000));

    // The notice goes while an operation runs, and comes back after it.
    m.SetBusy(true);
    QTRY_VERIFY(!panel.activatePendingLabel->isVisible());
    m.SetBusy(false);
    QTRY_VERIFY(panel.activatePendingLabel->isVisible());

    *flag[which] = false;
    QTRY_COMPARE(panel.finalizeButton->text(), QString("Finalize"));
    QCOMPARE(textColour(panel.finalizeButton, QPalette::ButtonText), QRgb(0xFF8020));
    QVERIFY(!panel.activatePendingLabel->isVisible());
  }

  void busyIsAFlagNotACounter() {
    TempSettings store;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    QCOMPARE(panel.busyLamp->colour(), QRgb(0x200000));
    QCOMPARE(textColour(panel.busyLamp, QPalette::WindowText), QRgb(0x202020));
    m.SetBusy(true);
    m.SetBusy(true);
    QCOMPARE(panel.busyLamp->colour(), QRgb(0xFF1000));
    QCOMPARE(textColour(panel.busyLamp, QPalette::WindowText), QRgb(0xFFFFFF));
    m.SetBusy(false);
    QVERIFY(!m.PanelBusy());
    QCOMPARE(panel.busyLamp->colour(), QRgb(0x200000));
    QCOMPARE(textColour(panel.busyLamp, QPalette::WindowText), QRgb(0x202020));
    panel.updateControlStates();
    QCOMPARE(panel.busyLamp->colour(), QRgb(0x200000));
  }

  void boardInfoReadsTheSimulatedBoard_data() {
    QTest::addColumn<bool>("finalized");
    QTest::addColumn<QRgb>("lamp");
    QTest::newRow("finalized") << true << QRgb(0x00FF00);
    QTest::newRow("not finalized") << false << QRgb(0x003000);
  }

  void boardInfoReadsTheSimulatedBoard() {
    QFETCH(bool, finalized);
    QFETCH(QRgb, lamp);
    TempSettings store;
    QStringList args{"--owner", "Organ Hall", "--serial-number", "4711", "--scan-type", "51", "--scan-version", "07"};
    if (finalized) args << "--finalized";
    SimProcess sim(args);
    QVERIFY(sim.started());
    QVERIFY(openSimulator(sim));
    linkState().Connected = true;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    panel.show();
    panel.addMessage("an earlier line");
    QTRY_VERIFY(panel.boardInfoButton->isEnabled());

    QTest::mouseClick(panel.boardInfoButton, Qt::LeftButton);

    QCOMPARE(panel.currentUserNameField->text(), QString("Organ Hall"));
    QCOMPARE(panel.newUserNameField->text(), QString("Organ Hall"));
    QCOMPARE(m.newUserName, QString("Organ Hall"));
    QCOMPARE(panel.serialNumberField->text(), QString("4711"));
    QCOMPARE(panel.fpgaVersionField->text(), QString("15032024"));
    QCOMPARE(panel.firmwareVersionField->text(), QString("5.52 Zarvox.5"));
    QCOMPARE(panel.scanVersionField->text(), QString("51.07"));
    QCOMPARE(panel.dspVersionField->text(), QString("01.12"));
    QCOMPARE(panel.finalizedLamp->colour(), lamp);
    QCOMPARE(panel.messageField->lines(),
             (QStringList{"", "Customer Name: Organ Hall", "Serial: 4711  FPGA: 15032024", "FW: 5.52 Zarvox.5",
                          "ZudiRiza ID: 51.07 [FatarScan2]", "DSP Version: 01.12", ""}));
    QVERIFY(!m.PanelBusy());
    QCOMPARE(panel.busyLamp->colour(), QRgb(0x200000));
    // The simulated board has a shadow area.
    QTRY_VERIFY(panel.useShadowCheckBox->isEnabled());
  }

  void aSecondClickDuringTheReadStartsNothing() {
    TempSettings store;
    SimProcess sim;
    QVERIFY(sim.started());
    QVERIFY(openSimulator(sim));
    linkState().Connected = true;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    LogCapture log;
    log.lines.clear();  // the log hands a new view the lines of earlier tests
    int secondClicks = 0;
    // Arrives while the first read lets events run (its busy lamp), as a double click does;
    // the signal goes past the button's enabled state straight to the panel.
    QTimer::singleShot(0, &panel, [&] {
      ++secondClicks;
      emit panel.boardInfoButton->clicked();
    });
    emit panel.boardInfoButton->clicked();
    QCOMPARE(secondClicks, 1);
    QCOMPARE(log.lines.count("# Get Zarvox.5 Board Info"), 1);
    int summaries = 0;
    for (const QString& line : panel.messageField->lines()) summaries += line.startsWith("Customer Name: ");
    QCOMPARE(summaries, 1);
  }

  void updateMenuUploadsTheChosenFirmwareAndActivateTakesItOver() {
    TempSettings store;
    QTemporaryDir dir;
    const QString firmware = dir.filePath("firmware.bin");
    {
      QFile file(firmware);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(131072, '\x5A'));
    }
    SimProcess sim;
    QVERIFY(sim.started());
    QVERIFY(openSimulator(sim));
    linkState().Connected = true;
    ScriptedQuestions questions;
    Maintenance m;
    UpdatePanel panel(m, &questions);
    panel.show();
    QTRY_VERIFY(panel.updateMenu->isEnabled());

    // A cancelled dialog: the warning, and the menu back on its title.
    QTest::keyClick(panel.updateMenu, Qt::Key_Down);
    QCOMPARE(questions.fileQuestions.size(), 1);
    QCOMPARE(questions.fileQuestions[0].title, QString("Open Firmware Flash BIN File:"));
    QCOMPARE(panel.messageField->lines().last(), QString("WARNING: Update failed or cancelled!"));
    QCOMPARE(panel.updateMenu->currentIndex(), 0);
    QVERIFY(!m.FirmwarePending);

    questions.paths << firmware;
    QTest::keyClick(panel.updateMenu, Qt::Key_Down);
    const QStringList lines = panel.messageField->lines();
    QVERIFY2(lines.contains("Firmware Update OK"), qPrintable(lines.join('|')));
    QVERIFY(lines.contains("Click \"Activate\" to activate updates."));
    QCOMPARE(lines.last(), QString("Done."));
    QCOMPARE(panel.updateMenu->currentIndex(), 0);
    QVERIFY(m.FirmwarePending);
    QTRY_COMPARE(panel.finalizeButton->text(), QString("Activate"));
    QVERIFY(panel.activatePendingLabel->isVisible());

    // Activate: OK to the activation, then Cancel at the preset question.
    questions.answers << Answer::Ok << Answer::Cancel;
    QTest::mouseClick(panel.finalizeButton, Qt::LeftButton);
    QCOMPARE(questions.messages.first(),
             QString("Firmware/EEPROM not activated. Click OK to ReBoot Zarvox.5 and activate firmware."));
    QVERIFY(!m.FirmwarePending);
    QCOMPARE(panel.messageField->lines().last(), QString("Finalize cancelled."));
    QTRY_COMPARE(panel.finalizeButton->text(), QString("Finalize"));
    QVERIFY(!panel.activatePendingLabel->isVisible());
  }

  void sdCardMenuGoesBackToItsTitle() {
    TempSettings store;
    SimProcess sim;
    QVERIFY(sim.started());
    QVERIFY(openSimulator(sim));
    linkState().Connected = true;
    ScriptedQuestions questions;  // no answers: the confirmation is cancelled
    Maintenance m;
    UpdatePanel panel(m, &questions);
    panel.show();
    QTRY_VERIFY(panel.sdCardMenu->isEnabled());
    QTest::keyClick(panel.sdCardMenu, Qt::Key_End);
    QCOMPARE(questions.messages,
             QStringList{"Confirm Zarvox Update from SD card. Check Message field for further instructions."});
    QCOMPARE(panel.sdCardMenu->currentIndex(), 0);
  }

  void boardInfoWithoutALinkFails() {
    TempSettings store;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    m.finalizedLamp = true;
    panel.showFinalized(true);
    QVERIFY(!BtnRefreshInfoClick(m));
    QCOMPARE(panel.messageField->lines(), (QStringList{"", "ERROR: ReSync failed!", ""}));
    QCOMPARE(panel.finalizedLamp->colour(), QRgb(0x003000));
    // The unchanged current name (empty) becomes the new name.
    QVERIFY(panel.newUserNameField->text().isEmpty());
  }

  void presetCountTakesDigitsOnly() {
    TempSettings store;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    panel.lastPresetField->clear();
    QTest::keyClicks(panel.lastPresetField, "1a2-b3 .x");
    QCOMPARE(panel.lastPresetField->text(), QString("123"));
    QTest::keyClicks(panel.lastPresetField, "456");
    QCOMPARE(panel.lastPresetField->text(), QString("1234"));
  }

  void messageFieldIsReadOnlyCopyableAndSaved() {
    TempSettings store;
    QTemporaryDir dir;
    ScriptedQuestions questions;
    Maintenance m;
    UpdatePanel panel(m, &questions);
    panel.show();
    m.addMessage({});
    m.addMessage("Finalizing...");
    m.addMessage("Done.");
    QCOMPARE(panel.messageField->lines(), (QStringList{"", "Finalizing...", "Done."}));

    QTest::keyClicks(panel.messageField, "typed");
    QCOMPARE(panel.messageField->lines(), (QStringList{"", "Finalizing...", "Done."}));
    panel.messageField->setFocus();
    QTest::keyClick(panel.messageField, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(panel.messageField, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("\nFinalizing...\nDone."));

    const QString path = dir.filePath("messages.txt");
    questions.paths << path;
    panel.messageField->saveMessagesAction->trigger();
    QCOMPARE(questions.fileQuestions.size(), 1);
    QCOMPARE(questions.fileQuestions[0].folder, folders().UserFolder);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\nFinalizing...\nDone.\n"));

    // Cancelled: nothing written, nothing said.
    QVERIFY(!panel.saveMessages());
    QVERIFY(questions.messages.isEmpty());
    // A folder that cannot be written to says so.
    questions.paths << dir.filePath("missing/messages.txt");
    QVERIFY(!panel.saveMessages());
    QCOMPARE(questions.icons, QList<BoxIcon>{BoxIcon::Error});

    m.output().clearMessages();
    QVERIFY(panel.messageField->lines().isEmpty());
  }

  void helpShowsTheUpdateInstructionsAlsoWhileBusy() {
    TempSettings store;
    Maintenance m;
    ShellWindows shell;
    HelpViewer viewer;
    shell.helpViewer = &viewer;
    std::unique_ptr<QWidget> created = createUpdatePanel(shell, m);
    auto* panel = qobject_cast<UpdatePanel*>(created.get());
    QVERIFY(panel);
    QCOMPARE(shell.updatePanel, created.get());
    QVERIFY(shell.boardInfoAction);
    m.SetBusy(true);
    panel->updateControlStates();
    QVERIFY(panel->helpButton->isEnabled());
    QTest::mouseClick(panel->helpButton, Qt::LeftButton);
    QVERIFY(viewer.isVisible());
    QCOMPARE(viewer.titleLabel->text(), QString("Update Instructions"));
    QCOMPARE(viewer.windowTitle(), folders().EditorFilesFolder + "help_finalize.txt");
    m.SetBusy(false);

    // The connect sequence's "Board Info" reads into the panel; here without a link.
    QVERIFY(!shell.boardInfoAction());
    QVERIFY(panel->messageField->lines().contains("ERROR: ReSync failed!"));
  }

  void destroyedPanelNoLongerShowsTheLines() {
    TempSettings store;
    Maintenance m;
    {
      UpdatePanel panel(m, nullptr);
      QCOMPARE(&m.output(), static_cast<PanelOutput*>(&panel));
    }
    m.addMessage("goes nowhere");
    m.SetBusy(true);
    m.SetBusy(false);
  }

  void mainWindowsButtonShowsThePanel() {
    RecordedHost recorded;
    MainWindow window(recorded.host(shippedEditorFiles()));
    auto* button = window.findChild<QPushButton*>("updatePanelButton");
    QVERIFY(button);
    QCOMPARE(button->text(), QString("Update/Finalize Panel"));
    QCOMPARE(button->statusTip(), QString("Show panel to update or finalize Zarvox.5 Board"));
    QCOMPARE(button->accessibleName(), QString("Update/Finalize Panel"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(recorded.updatePanelShown, 1);
  }

  void progressShowsTheTransferAndItsRate() {
    TempSettings store;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    panel.setProgressMaximum(131071);
    panel.setProgress(4096);
    QCOMPARE(panel.transferProgress->maximum(), 131071);
    QCOMPARE(panel.transferProgress->value(), 4096);
    QTest::qWait(700);
    panel.setProgress(8192);
    QVERIFY2(panel.transferRateLabel->text().contains("kB/s, about "), qPrintable(panel.transferRateLabel->text()));
    panel.setProgress(0);
    QCOMPARE(panel.transferProgress->value(), 0);
    QVERIFY(panel.transferRateLabel->text().isEmpty());
  }

  void rateAndTimeLeftFromThePositionsOverTime_data() {
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QList<QPoint>>("samples");  // x = ms, y = position
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing yet") << 131071 << QList<QPoint>{} << "";
    QTest::newRow("too short to tell") << 131071 << QList<QPoint>{{0, 4096}, {400, 8192}} << "";
    QTest::newRow("steady bytes") << 131071 << QList<QPoint>{{0, 4096}, {1000, 8192}, {2000, 12288}}
                                  << "4.1 kB/s, about 0:29 left";
    QTest::newRow("only the last five seconds count")
        << 131071 << QList<QPoint>{{0, 0 + 1}, {1000, 40961}, {7000, 41961}, {12000, 46961}} << "1.0 kB/s, about 1:25 left";
    QTest::newRow("stalled") << 131071 << QList<QPoint>{{0, 4096}, {6000, 4096}, {12000, 4096}} << "0.0 kB/s, stalled";
    QTest::newRow("a step back starts anew") << 131071 << QList<QPoint>{{0, 4096}, {1000, 8192}, {2000, 100}} << "";
    QTest::newRow("ended") << 131071 << QList<QPoint>{{0, 4096}, {1000, 8192}, {2000, 0}} << "";
    QTest::newRow("lines of a script") << 99 << QList<QPoint>{{0, 1}, {1000, 11}} << "about 0:09 left";
  }

  void rateAndTimeLeftFromThePositionsOverTime() {
    QFETCH(int, maximum);
    QFETCH(QList<QPoint>, samples);
    QFETCH(QString, text);
    ProgressRate rate;
    rate.start(maximum, 0);
    for (const QPoint& s : samples) rate.note(s.y(), s.x());
    QCOMPARE(rate.text(), text);
  }
};

QTEST_MAIN(UpdatePanelTest)
#include "update_panel_test.moc"
