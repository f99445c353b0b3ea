// The update panel: its controls and hints, the state timer's table, the busy lamp, its
// settings between runs, "Board Info" against the simulator, the message field and the
// transfer rate.
#include "shell/ui/lamp.h"
#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "link/midi/midi_ports.h"
#include "link/midi_port_management.h"
#include "link/serial/serial_line.h"
#include "maintenance/board_info.h"
#include "maintenance/maintenance.h"
#include "shell/named_actions.h"
#include "maintenance/ui/message_field.h"
#include "maintenance/ui/progress_rate.h"
#include "maintenance/ui/update_panel.h"
#include "app/update_panel_start.h"
#include "app/shell_windows.h"
#include "shell/folders.h"
#include "shell/settings_store.h"
#include "shell/ui/help_viewer.h"
#include "tests/link/link_fixture.h"
#include "tests/link/sim_serial.h"
#include "tests/shell/scripted_questions.h"
#include "tests/shell/temp_settings.h"
#include "tests/support/connected_panel.h"
#include "tests/support/jack_server.h"
#include "tests/support/link_reset.h"
#include "tests/support/module_times.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_files.h"
#include "tests/support/upload_stop.h"
#include "tests/ui/main_window_fixture.h"
#include "editor/ui/cell_editors.h"
#include "editor/ui/main_window.h"
#include "link/ui/deviceselect.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <csignal>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// The alpha byte is masked off, so the result compares directly with a six-digit RGB value such as
// 0xFF0000; the Active colour group is the one read.
QRgb textColour(const QWidget* w, QPalette::ColorRole role) {
  return w->palette().color(QPalette::Active, role).rgb() & 0xFFFFFF;
}

// Which controls can be used, in the order of the state table's columns.
struct Usable {
  bool operations;  // "Board Info", "Finalize", "ReBoot", "ReInit", "Execute INI"
  bool help;
  bool menus;     // the update and SD-card menus, the preset and voice buttons
  bool ftdiOnly;  // "Cancel DSP Update", "Send ZudiRiza (temp)"
  bool saveEeprom;
};

// Compares every control group with one row of the state table; the widget's object name in the
// failure message tells which control of a group was wrong.
void checkUsable(const UpdatePanel& p, Usable u) {
  for (const QWidget* w : {static_cast<const QWidget*>(p.boardInfoButton), static_cast<const QWidget*>(p.finalizeButton),
                           static_cast<const QWidget*>(p.rebootButton), static_cast<const QWidget*>(p.reinitButton),
                           static_cast<const QWidget*>(p.executeScriptButton)})
    QVERIFY2(w->isEnabled() == u.operations, qPrintable(w->objectName()));
  QCOMPARE(p.helpButton->isEnabled(), u.help);
  for (const QWidget* w :
       {static_cast<const QWidget*>(p.updateMenu), static_cast<const QWidget*>(p.sdCardMenu),
        static_cast<const QWidget*>(p.backupPresetsButton), static_cast<const QWidget*>(p.restorePresetsButton),
        static_cast<const QWidget*>(p.backupVoicesButton), static_cast<const QWidget*>(p.restoreVoicesButton)})
    QVERIFY2(w->isEnabled() == u.menus, qPrintable(w->objectName()));
  QCOMPARE(p.cancelDspButton->isEnabled(), u.ftdiOnly);
  QCOMPARE(p.sendZudiRizaButton->isEnabled(), u.ftdiOnly);
  QCOMPARE(p.saveEepromButton->isEnabled(), u.saveEeprom);
}

// Takes the ports of the one module found; ends with the ports given back, before the
// JACK server of the test goes (libjack fails closing a client of a server that is gone).
class MidiLink : public DeviceChooser {
public:
  // The JACK MIDI API is chosen here, before any port is opened, so the link uses the test's JACK
  // server.
  MidiLink() { qputenv("ZARVOX_MIDI_API", "jack"); }
  // Declared after a JackServer in a test, this object is destroyed first, so the ports go back
  // while the server still runs.
  ~MidiLink() override { resetLink(LinkPorts::SerialAndMidi); }
  // Returns the same fixed choice whatever list of devices is offered.
  DeviceChoice chooseDevice(const QList<QStringList>&, int) override { return {true, false, -1}; }
};

// Takes a full path; the count check fails the test when fewer bytes than given were written.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

// The share of a widget's painted pixels that are exactly this colour.
double shareOf(QWidget* w, QRgb colour) {
  const QImage image = w->grab().toImage();
  qint64 count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == colour;
  return double(count) / double(image.width() * image.height());
}

}  // namespace

class UpdatePanelTest : public QObject {
  Q_OBJECT

private slots:
  // Runs after each test function, so link flags that tests set by hand and ports they opened do
  // not reach the next test.
  void cleanup() { resetLink(); }

  void aLostLinkShowsInEveryWindowAtOnceAndRefusesEdits_data() {
    QTest::addColumn<bool>("midi");
    QTest::addColumn<bool>("unplugged");  // else the simulator is killed
    // Each row pairs a link kind with a way of losing it: the simulator unplugging itself partway
    // through traffic, or being killed with SIGKILL.
    QTest::newRow("serial, cable pulled") << false << true;
    QTest::newRow("serial, simulator killed") << false << false;
    QTest::newRow("MIDI, ports gone") << true << true;
    QTest::newRow("MIDI, simulator killed") << true << false;
  }
  void aLostLinkShowsInEveryWindowAtOnceAndRefusesEdits() {
    QFETCH(bool, midi);
    QFETCH(bool, unplugged);
    TempSettings store;
    std::unique_ptr<JackServer> jack;
    if (midi) {
      // The JACK server exists only for the MIDI rows; the environment variable makes the link
      // pick JACK.
      jack = std::make_unique<JackServer>();
      QVERIFY(jack->started());
      qputenv("ZARVOX_MIDI_API", "jack");
    }
    QStringList args;
    if (midi) args << "--midi";
    // Past the connect's traffic; "Get All Values" below brings it there.
    if (unplugged)
      args << "--unplug-after"
           << "20000";
    // Held by pointer so it can be reset at the very end, after the MIDI ports are closed and
    // released.
    auto sim = std::make_unique<SimProcess>(args);
    QVERIFY(sim->started());
    {
      RecordedHost recorded;
      LogCapture log;
      Maintenance m;
      UpdatePanel panel(m, &recorded.questions);
      NamedActions actions;  // outlives the window, which takes its buttons out of it
      MainWindow window(recorded.host(shippedEditorFiles()));
      window.registerNamedActions(actions);
      if (midi) {
        answerDeviceDialog(window, [](Tdeviceselectbox& dialog) { dialog.OKButton->click(); });
        window.connectButton->click();
      } else {
        connectSerialThroughDialog(window, *sim);
      }
      QVERIFY(linkState().Connected);
      QCOMPARE(window.linkLamp->accessibleName(), midi ? QString("Link lamp: MIDI") : QString("Link lamp: FTDI"));
      // More than half of the lamp's pixels are bright green: the lamp is lit, not only named.
      QVERIFY(shareOf(window.linkLamp, 0x00FF00) > 0.5);
      // Run once by hand, because the check right after does not wait for a timer tick.
      panel.updateControlStates();
      QVERIFY(panel.boardInfoButton->isEnabled());
      // From here on only the link's event can change the panel.
      panel.stateTimer.stop();
      // A row whose editor is the track slider; its value is the one moved after the loss.
      const int trackRow = window.firstRowWithEditor(et_track);
      QVERIFY(trackRow > 0);
      QVERIFY(window.selectRow(trackRow));
      // Cleared so that the counts below see only what the loss itself produced.
      log.lines.clear();
      recorded.questions.boxes.clear();

      if (unplugged) {
        // Each "Get All Values" press makes traffic; at most 60 presses, stopping as soon as the
        // simulator's unplug point drops the link.
        for (int i = 0; i < 60 && linkState().Connected; ++i) window.getAllButton->click();
      } else {
        sim->sendSignal(SIGKILL);
        // After the kill the link must notice within 10 s, with no button pressed.
        QTRY_VERIFY_WITH_TIMEOUT(!linkState().Connected, 10000);
      }
      // Every link flag must be down: connected, cable open and MIDI open.
      QVERIFY(!linkState().Connected && !linkState().FtdiOpen && !linkState().MidiOpen);

      // The lamp is judged by its pixels; with the state timer stopped, only the link's lost event
      // can have darkened it.
      QVERIFY2(shareOf(window.linkLamp, 0x003000) > 0.5, "the link lamp is not dark");
      QCOMPARE(window.linkLamp->accessibleName(), QString("Link lamp: not connected"));
      QVERIFY(window.connectButton->isEnabled());
      QVERIFY(!window.closeButton->isEnabled());
      QVERIFY(!window.getAllButton->isEnabled() && !window.getGroupButton->isEnabled() && !window.setGroupButton->isEnabled());
      // Only Help and Save EEPROM stay usable, the same row as before any connection.
      checkUsable(panel, {false, true, false, false, true});
      QVERIFY(panel.messageField->lines().contains("ERROR: Link to Zarvox.5 lost."));
      static const QRegularExpression lost("lost", QRegularExpression::CaseInsensitiveOption);
      // Several windows react to the loss, yet the log names it exactly once, with a prefix that
      // tells serial from MIDI.
      QCOMPARE(log.lines.filter(lost).size(), 1);
      QVERIFY2(
          log.lines.filter(lost).first().startsWith(midi ? "### ERROR: MIDI link lost: " : "### ERROR: Serial device lost: "),
          qPrintable(log.lines.join('|')));

      // A value moved now is refused, with a box, and the row keeps what it showed.
      const ParamTable& table = window.paramEditor().table;
      const QString before = table.cell(ParamTable::ColValue, trackRow);
      QSlider* slider = window.cellEditors->valueTrackBar;
      // The new value always differs from the shown one: 0 moves to 1, anything else moves to 0.
      slider->setValue(before.toInt() == 0 ? 1 : 0);
      QCOMPARE(table.cell(ParamTable::ColValue, trackRow), before);
      // The slider springs back to the value the table holds, and exactly one warning box is
      // shown, whose text is also logged.
      QCOMPARE(slider->value(), before.toInt());
      QCOMPARE(recorded.questions.boxes.size(), 1);
      QVERIFY(recorded.questions.boxes[0].text.startsWith("Not connected to Zarvox.5: #"));
      QVERIFY(log.has("### WARNING: " + recorded.questions.boxes[0].text));
      // A script's "Set Group" and "Store Group Values" fail too.
      QCOMPARE(actions.press("SETGROUP").outcome, NamedActions::Outcome::Failed);
      QCOMPARE(actions.press("STOREGROUPVALUES").outcome, NamedActions::Outcome::Failed);
    }
    // With every window gone, the MIDI ports are closed and their lists released before the
    // environment is restored and the simulator stopped.
    CloseMidiPorts();
    MidiInputPorts().Release();
    MidiOutputPorts().Release();
    qunsetenv("ZARVOX_MIDI_API");
    sim.reset();
  }

  void firstCreationWithAnEmptyStoreOpensAtTheDesignPlace() {
    TempSettings store;
    Maintenance m;
    // The updater path held before the panel opens; the panel must store it back unchanged.
    const QString dfuBefore = folders().DreamDfuPath;
    {
      UpdatePanel panel(m, nullptr);
      QCOMPARE(panel.windowTitle(), QString("Zarvox.5 Update/Finalize"));
      // With an empty store the panel takes its design place. The width is fixed at 544 by equal
      // minimum and maximum, while the height may grow but never below 521.
      QCOMPARE(panel.pos(), QPoint(514, 300));
      // Taller than the design on first start, for the message lines.
      QCOMPARE(panel.width(), 544);
      QVERIFY(panel.height() > 521);
      QCOMPARE(panel.minimumWidth(), 544);
      QCOMPARE(panel.maximumWidth(), 544);
      QCOMPARE(panel.minimumHeight(), 521);
      QCOMPARE(panel.newUserNameField->text(), QString("Meridane"));
      QCOMPARE(m.newUserName, QString("Meridane"));
      QVERIFY(panel.currentUserNameField->text().isEmpty());
      QVERIFY(panel.currentUserNameField->isReadOnly());
      // The version fields start at zero placeholders and the message field empty until a board is
      // read.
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
      // Moved and resized before destruction: the panel writes top, left and height when it goes;
      // no width is checked, as it is fixed.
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

    // A second panel on the same store opens at the stored place and size.
    UpdatePanel again(m, nullptr);
    QCOMPARE(again.pos(), QPoint(40, 60));
    QCOMPARE(again.size(), QSize(544, 700));
  }

  void storedUserNameAndUpdaterPathAreTakenAtCreation() {
    TempSettings store;
    const QString dfuBefore = folders().DreamDfuPath;
    {
      // The settings handle lives only in this block, so it is closed before the panel reads the
      // store.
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
      // The stored updater path is copied into the shared folder list, which outlives the panel.
      QCOMPARE(folders().DreamDfuPath, QString("/nowhere/DreamDFU.exe"));
      panel.newUserNameField->setText("Music Shop");
      // Editing the field updates the maintenance object at once, with no confirm step.
      QCOMPARE(m.newUserName, QString("Music Shop"));
    }
    QCOMPARE(openSettingsStore()->value("FinalizeDreamDfuPath").toString(), QString("/nowhere/DreamDFU.exe"));
    // The folder list is shared by every test in the process, so its updater path is put back.
    folders().DreamDfuPath = dfuBefore;
  }

  void controlsCarryTheirCaptionsHintsAndNames_data() {
    // Each row holds the object name, the text it shows (button text, combo box's current text,
    // line-edit text or label text) and the hint expected as both status tip and tooltip; an empty
    // hint means none.
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    // ReBoot and ReInit share one hint.
    const QString reboot = "Reload all Zarvox.5 defaults (warm boot)";
    QTest::newRow("Board Info") << "boardInfoButton"
                                << "Board Info"
                                << "";
    QTest::newRow("Help") << "helpButton"
                          << "Help"
                          << "";
    QTest::newRow("Finalize") << "finalizeButton"
                              << "Finalize"
                              << "Send user name to Zarvox.5, init preset memory and set \"Factory Defaults\" mem";
    QTest::newRow("ReBoot") << "rebootButton"
                            << "ReBoot" << reboot;
    QTest::newRow("ReInit") << "reinitButton"
                            << "ReInit" << reboot;
    QTest::newRow("Cancel DSP Update") << "cancelDspButton"
                                       << "Cancel DSP Update"
                                       << "Cancel DSP update (with FTDI connection only)";
    QTest::newRow("Send ZudiRiza")
        << "sendZudiRizaButton"
        << "Send ZudiRiza (temp)"
        << "Send a ZudiRiza DAT file to FPGA ZudiRiza Loader and execute temporary ZudiRiza - FTDI only!";
    QTest::newRow("update menu") << "updateMenu"
                                 << "Update via MIDI or FTDI Device..."
                                 << "Do update either via MIDI SysEx (slow - may take up to 10 minutes) or FTDI cable/device "
                                    "(takes up to 4 minutes)";
    QTest::newRow("SD-card menu") << "sdCardMenu"
                                  << "Update via SD Card..."
                                  << "Update via SD Card (Slot Adaptor required)";
    QTest::newRow("current name") << "currentUserNameField"
                                  << ""
                                  << "User Name as read from Zarvox.5 board";
    QTest::newRow("new name") << "newUserNameField"
                              << "Meridane"
                              << "Enter new User Name (only letters)";
    QTest::newRow("messages") << "messageField"
                              << ""
                              << "Ctrl-C to copy selected info";
    QTest::newRow("progress") << "transferProgress"
                              << ""
                              << "Send/Read Progress";
    QTest::newRow("shadow") << "useShadowCheckBox"
                            << "Use Shadow DF"
                            << "";
    QTest::newRow("BUSY") << "busyLamp"
                          << "BUSY"
                          << "";
    QTest::newRow("Execute INI") << "executeScriptButton"
                                 << "Execute INI"
                                 << "";
    QTest::newRow("Backup Presets") << "backupPresetsButton"
                                    << "Backup Presets"
                                    << "";
    QTest::newRow("Restore Presets") << "restorePresetsButton"
                                     << "Restore Presets"
                                     << "";
    QTest::newRow("Backup Voices") << "backupVoicesButton"
                                   << "Backup Voices"
                                   << "";
    QTest::newRow("Restore Voices") << "restoreVoicesButton"
                                    << "Restore Voices"
                                    << "";
    QTest::newRow("Save EEPROM") << "saveEepromButton"
                                 << "Save EEPROM (BIN)"
                                 << "";
    QTest::newRow("preset count") << "lastPresetField"
                                  << "0"
                                  << "Enter count of Presets to be saved (1..99). Lower value yields faster transfer.";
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
    // A widget of any other type leaves shown empty, so its row must expect an empty caption.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
      shown = b->text();
    else if (auto* c = qobject_cast<QComboBox*>(w))
      shown = c->currentText();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
      shown = e->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
      shown = l->text();
    QCOMPARE(shown, caption);
    QCOMPARE(w->statusTip(), hint);
    QCOMPARE(w->toolTip(), hint);
    QVERIFY(!w->accessibleName().isEmpty());
  }

  void everyControlAndLabelHasAnAccessibleNameAndTheLabelsAreThere() {
    TempSettings store;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    // Every label, button, combo box, line edit, progress bar and plain-text field below the
    // central widget needs an accessible name; other widget types are not checked.
    for (QWidget* w : panel.centralWidget()->findChildren<QWidget*>()) {
      if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
          qobject_cast<QLineEdit*>(w) || qobject_cast<QProgressBar*>(w) || qobject_cast<QPlainTextEdit*>(w))
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->metaObject()->className() + QString(" ") + w->objectName()));
    }
    QStringList labels;
    for (QLabel* l : panel.centralWidget()->findChildren<QLabel*>()) labels << l->text();
    // Label texts must match exactly; "Presets 0 to " ends in a space.
    for (const char* text : {"Current User Name", "New User Name", "Serial #", "FPGA #", "FW #", "Scan#", "DSP#", "Presets 0 to ",
                             "Use the Zarvox.5 Updater for", "fully automated updates!", "FTDI only!"})
      QVERIFY2(labels.contains(text), text);
    QStringList boxes;
    for (QGroupBox* b : panel.centralWidget()->findChildren<QGroupBox*>()) boxes << b->title();
    for (const char* title : {"Zarvox Board Info", "Updating", "Preset Backup/Restore"}) QVERIFY2(boxes.contains(title), title);
    // Ten update-menu entries with the last at index 9, and seven SD-card entries; index 0 is the
    // title each menu returns to after a choice.
    QCOMPARE(panel.updateMenu->count(), 10);
    QCOMPARE(panel.updateMenu->itemText(9), QString("DSP (by DreamDFU)"));
    QCOMPARE(panel.sdCardMenu->count(), 7);
    QCOMPARE(panel.sdCardMenu->itemText(6), QString("Presets"));
    // Every button of the design is there.
    QStringList buttons;
    // Searched over the whole panel, not only the central widget.
    for (QAbstractButton* b : panel.findChildren<QAbstractButton*>()) buttons << b->text();
    for (const char* caption :
         {"Board Info", "Help", "Finalize", "ReBoot", "ReInit", "Execute INI", "Backup Presets", "Restore Presets",
          "Backup Voices", "Restore Voices", "Save EEPROM (BIN)", "Cancel DSP Update", "Send ZudiRiza (temp)", "Use Shadow DF"})
      QVERIFY2(buttons.contains(caption), caption);
  }

  void stateTimerFollowsTheLinkAndTheBusyState() {
    TempSettings store;
    SimProcess sim;
    QVERIFY(sim.started());
    Maintenance m;
    UpdatePanel panel(m, nullptr);

    // Before any connection only Help.
    checkUsable(panel, {false, true, false, false, true});

    // The cable open (the connect has not verified the module yet): the FTDI-only buttons.
    QVERIFY(openSimulator(sim));
    // Waits for the state timer: opening the cable alone enables the FTDI-only buttons, before any
    // module is verified.
    QTRY_VERIFY(panel.cancelDspButton->isEnabled());
    checkUsable(panel, {false, true, false, true, true});

    // Set by hand, since the state pass reads only this flag.
    linkState().Connected = true;
    QTRY_VERIFY(panel.finalizeButton->isEnabled());
    checkUsable(panel, {true, true, true, true, true});

    // During an operation everything but Help is off, and the lamp is lit.
    m.SetBusy(true);
    // The lamp changes at once with SetBusy, while the buttons follow at the next state-timer
    // tick, hence QCOMPARE for the one and QTRY for the other.
    QCOMPARE(panel.busyLamp->colour(), QRgb(0xFF1000));
    QTRY_VERIFY(!panel.finalizeButton->isEnabled());
    checkUsable(panel, {false, true, false, false, true});
    m.SetBusy(false);
    QCOMPARE(panel.busyLamp->colour(), QRgb(0x200000));
    QTRY_VERIFY(panel.finalizeButton->isEnabled());
    checkUsable(panel, {true, true, true, true, true});

    // A control an operation switched keeps its state until the state changes.
    panel.rebootButton->setEnabled(false);
    // Two timer periods pass without a state change, and the timer leaves the hand-disabled button
    // alone.
    QTest::qWait(2 * UpdatePanel::kStateTimerMs);
    QVERIFY(!panel.rebootButton->isEnabled());

    // Closing the cable and dropping the flag return the panel to the no-connection row.
    CloseFtdiDevice();
    linkState().Connected = false;
    QTRY_VERIFY(!panel.finalizeButton->isEnabled());
    checkUsable(panel, {false, true, false, false, true});
  }

  void overMidiTheFtdiOnlyButtonsStayOff() {
    TempSettings store;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    // The state pass reads the link's flags only; no ports are needed to set them.
    linkState().MidiOpen = true;
    linkState().Connected = true;
    panel.updateControlStates();
    // Over MIDI the operations and menus are usable, but the two FTDI-only buttons are not.
    checkUsable(panel, {true, true, true, false, true});
  }

  void useShadowFollowsTheBoardsShadowArea() {
    TempSettings store;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    // Whether the box is enabled follows HasShadowMem alone, busy or not.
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
    // Finalize is orange 0xFF8020 while nothing waits; the colour is applied on a timer tick, so
    // the check waits for it.
    QTRY_COMPARE(textColour(panel.finalizeButton, QPalette::ButtonText), QRgb(0xFF8020));
    QCOMPARE(panel.finalizeButton->text(), QString("Finalize"));
    QVERIFY(!panel.activatePendingLabel->isVisible());

    // One array, so that the data row's index picks which of the three pending flags to raise.
    bool* flag[] = {&m.FirmwarePending, &m.EepromPending, &m.FpgaPending};
    *flag[which] = true;
    // Any one pending flag turns the button into a red "Activate" and shows the red notice label.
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
    // Clearing the flag restores the orange "Finalize" and hides the notice.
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
    // Two SetBusy(true) then one SetBusy(false) leave the panel idle: the calls are not counted.
    m.SetBusy(true);
    m.SetBusy(true);
    QCOMPARE(panel.busyLamp->colour(), QRgb(0xFF1000));
    // Busy shows a red-orange lamp with white text; idle shows dark red 0x200000 with dark grey
    // text.
    QCOMPARE(textColour(panel.busyLamp, QPalette::WindowText), QRgb(0xFFFFFF));
    m.SetBusy(false);
    QVERIFY(!m.PanelBusy());
    QCOMPARE(panel.busyLamp->colour(), QRgb(0x200000));
    QCOMPARE(textColour(panel.busyLamp, QPalette::WindowText), QRgb(0x202020));
    // A state pass afterwards keeps the lamp dark.
    panel.updateControlStates();
    QCOMPARE(panel.busyLamp->colour(), QRgb(0x200000));
  }

  void boardInfoReadsTheSimulatedBoard_data() {
    QTest::addColumn<bool>("finalized");
    QTest::addColumn<QRgb>("lamp");
    // The finalized flag given to the simulator decides the lamp: bright green when finalized,
    // dark green when not.
    QTest::newRow("finalized") << true << QRgb(0x00FF00);
    QTest::newRow("not finalized") << false << QRgb(0x003000);
  }

  void boardInfoReadsTheSimulatedBoard() {
    QFETCH(bool, finalized);
    QFETCH(QRgb, lamp);
    TempSettings store;
    // Owner, serial number, scan type and scan version for the simulator; the scan field shows
    // type and version joined, as "51.07".
    QStringList args{"--owner", "Organ Hall", "--serial-number", "4711", "--scan-type", "51", "--scan-version", "07"};
    if (finalized) args << "--finalized";
    SimProcess sim(args);
    QVERIFY(sim.started());
    QVERIFY(openSimulator(sim));
    linkState().Connected = true;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    panel.show();
    // This line is missing from the expected lines below, so reading the board info clears the
    // message field first.
    panel.addMessage("an earlier line");
    QTRY_VERIFY(panel.boardInfoButton->isEnabled());

    // The click returns only after the read, since the fields are compared without waiting.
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
    // The summary is framed by empty lines; FPGA, firmware and DSP versions are not set by the
    // arguments, so they come from the simulator itself.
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
    // Emitted directly, not clicked, so the button's enabled state plays no part; the queued
    // single shot fires during this first read.
    emit panel.boardInfoButton->clicked();
    // The second click did arrive during the read, yet only one read header reaches the log and
    // one summary reaches the field.
    QCOMPARE(secondClicks, 1);
    QCOMPARE(log.lines.count("# Get Zarvox.5 Board Info"), 1);
    int summaries = 0;
    for (const QString& line : panel.messageField->lines()) summaries += line.startsWith("Customer Name: ");
    QCOMPARE(summaries, 1);
  }

  void updateMenuUploadsTheChosenFirmwareAndActivateTakesItOver() {
    TempSettings store;
    QTemporaryDir dir;
    const QString firmware = writeFile(dir, "firmware.bin", QByteArray(131072, '\x5A'));
    // The helper gives back the written file's path; an empty path means the write failed.
    QVERIFY(!firmware.isEmpty());
    SimProcess sim;
    QVERIFY(sim.started());
    QVERIFY(openSimulator(sim));
    linkState().Connected = true;
    ScriptedQuestions questions;
    Maintenance m;
    m.times = moduleTimesFor({});  // the simulator restarts in its default time
    UpdatePanel panel(m, &questions);
    panel.show();
    QTRY_VERIFY(panel.updateMenu->isEnabled());

    // A cancelled dialog: the warning, and the menu back on its title.
    QTest::keyClick(panel.updateMenu, Qt::Key_Down);
    QCOMPARE(questions.fileQuestions.size(), 1);
    QCOMPARE(questions.fileQuestions[0].title, QString("Open Firmware Flash BIN File:"));
    // A cancel counts as a failure: the warning line, the menu back at index 0 and nothing
    // pending.
    QCOMPARE(panel.messageField->lines().last(), QString("WARNING: Update failed or cancelled!"));
    QCOMPARE(panel.updateMenu->currentIndex(), 0);
    QVERIFY(!m.FirmwarePending);

    questions.paths << firmware;
    // Now the queued path answers the dialog, and the upload runs to its end within this key
    // press.
    QTest::keyClick(panel.updateMenu, Qt::Key_Down);
    const QStringList lines = panel.messageField->lines();
    QVERIFY2(lines.contains("Firmware Update OK"), qPrintable(lines.join('|')));
    QVERIFY(lines.contains("Click \"Activate\" to activate updates."));
    QCOMPARE(lines.last(), QString("Done."));
    QCOMPARE(panel.updateMenu->currentIndex(), 0);
    QVERIFY(m.FirmwarePending);
    // The button's text follows the pending flag on the next timer tick.
    QTRY_COMPARE(panel.finalizeButton->text(), QString("Activate"));
    QVERIFY(panel.activatePendingLabel->isVisible());

    // Activate: OK to the activation, then Cancel at the preset question.
    questions.answers << Answer::Ok << Answer::Cancel;
    // The click runs the whole dialogue: OK reboots and activates, clearing the pending flag, and
    // Cancel at the second question ends it as "Finalize cancelled.".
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
    // Key_End picks the last entry, "Presets" at index 6; with no answers queued the confirmation
    // is cancelled and the menu returns to its title.
    QTest::keyClick(panel.sdCardMenu, Qt::Key_End);
    QCOMPARE(questions.messages,
             QStringList{"Confirm Zarvox Update from SD card. Check Message field for further instructions."});
    QCOMPARE(panel.sdCardMenu->currentIndex(), 0);
  }

  void boardInfoWithoutALinkFails() {
    TempSettings store;
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    // The lamp is lit first, so the failed read can be seen turning it off.
    m.finalizedLamp = true;
    panel.showFinalized(true);
    // Without a link the read fails at its resync, and the field shows that error framed by empty
    // lines.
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
    // Only the digits pass the field's check: "1a2-b3 .x" leaves "123".
    QTest::keyClicks(panel.lastPresetField, "1a2-b3 .x");
    QCOMPARE(panel.lastPresetField->text(), QString("123"));
    // Typing "456" after "123" takes only the 4, leaving four digits.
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
    // An empty message adds an empty line, kept as the first of three.
    m.addMessage({});
    m.addMessage("Finalizing...");
    m.addMessage("Done.");
    QCOMPARE(panel.messageField->lines(), (QStringList{"", "Finalizing...", "Done."}));

    // Typing into the field changes nothing: it is read-only.
    QTest::keyClicks(panel.messageField, "typed");
    QCOMPARE(panel.messageField->lines(), (QStringList{"", "Finalizing...", "Done."}));
    panel.messageField->setFocus();
    QTest::keyClick(panel.messageField, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(panel.messageField, Qt::Key_C, Qt::ControlModifier);
    // Select all and copy join the lines with newlines and add no trailing one; the saved file
    // below ends every line with a newline.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("\nFinalizing...\nDone."));

    const QString path = dir.filePath("messages.txt");
    questions.paths << path;
    // The save action asks for the file in the user folder.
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
    // A path in a folder that does not exist fails with exactly one error box.
    QVERIFY(!panel.saveMessages());
    QCOMPARE(questions.icons, QList<BoxIcon>{BoxIcon::Error});

    // Clearing through the maintenance object's output empties the field.
    m.output().clearMessages();
    QVERIFY(panel.messageField->lines().isEmpty());

    // A panel left open all day keeps the newest lines.
    const int written = MessageField::kMaxMessageLines + 3;
    for (int i = 0; i < written; ++i) m.addMessage(QString("Line %1").arg(i));
    const QStringList kept = panel.messageField->lines();
    QCOMPARE(kept.size(), MessageField::kMaxMessageLines);
    QCOMPARE(kept.first(), QString("Line 3"));
    QCOMPARE(kept.last(), QString("Line %1").arg(written - 1));
  }

  void helpShowsTheUpdateInstructionsAlsoWhileBusy() {
    TempSettings store;
    Maintenance m;
    ShellWindows shell;
    HelpViewer viewer;
    shell.helpViewer = &viewer;
    // The start-up function creates the panel, records it in the shell and sets the shell's
    // board-info action; help goes to the viewer made here.
    std::unique_ptr<QWidget> created = createUpdatePanel(shell, m);
    auto* panel = qobject_cast<UpdatePanel*>(created.get());
    QVERIFY(panel);
    QCOMPARE(shell.updatePanel, created.get());
    QVERIFY(shell.boardInfoAction);
    m.SetBusy(true);
    panel->updateControlStates();
    // Help stays usable while busy, and the help file's path becomes the viewer's title.
    QVERIFY(panel->helpButton->isEnabled());
    QTest::mouseClick(panel->helpButton, Qt::LeftButton);
    QVERIFY(viewer.isVisible());
    QCOMPARE(viewer.titleLabel->text(), QString("Update Instructions"));
    QCOMPARE(viewer.windowTitle(), folders().EditorFilesFolder + "help_finalize.txt");
    m.SetBusy(false);
    // Start-up puts the panel's buttons in the program's registry, where scripts find them.
    viewer.hide();
    QCOMPARE(shell.namedActions.press("HELP").outcome, NamedActions::Outcome::Done);
    QVERIFY(viewer.isVisible());

    // The connect sequence's "Board Info" reads into the panel; here without a link.
    QVERIFY(!shell.boardInfoAction());
    QVERIFY(panel->messageField->lines().contains("ERROR: ReSync failed!"));
  }

  void destroyedPanelNoLongerShowsTheLines() {
    TempSettings store;
    Maintenance m;
    {
      UpdatePanel panel(m, nullptr);
      // While it lives, the panel is the maintenance object's output.
      QCOMPARE(&m.output(), static_cast<PanelOutput*>(&panel));
    }
    // These calls come after the panel is gone; the test checks nothing beyond reaching its end.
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
    // The button only asks the host to show the panel; the recorded host counts that one request.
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
    // 700 ms between the two positions is longer than the 400 ms the "too short to tell" row finds
    // too short, so a rate appears.
    QTest::qWait(700);
    panel.setProgress(8192);
    QVERIFY2(panel.transferRateLabel->text().contains("kB/s, about "), qPrintable(panel.transferRateLabel->text()));
    // Position 0 ends the transfer and empties the rate text.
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
    // 8192 bytes in 2 s is 4.096 kB/s, shown as 4.1; the 131071 - 12288 = 118783 bytes left take
    // 29.0 s at that rate, shown as 0:29.
    QTest::newRow("steady bytes") << 131071 << QList<QPoint>{{0, 4096}, {1000, 8192}, {2000, 12288}}
                                  << "4.1 kB/s, about 0:29 left";
    QTest::newRow("only the last five seconds count")
        << 131071 << QList<QPoint>{{0, 0 + 1}, {1000, 40961}, {7000, 41961}, {12000, 46961}} << "1.0 kB/s, about 1:25 left";
    // No movement for twelve seconds gives rate 0.0 and "stalled" instead of a time.
    QTest::newRow("stalled") << 131071 << QList<QPoint>{{0, 4096}, {6000, 4096}, {12000, 4096}} << "0.0 kB/s, stalled";
    // A position below the one before starts over, so only one sample is left and no text is
    // shown.
    QTest::newRow("a step back starts anew") << 131071 << QList<QPoint>{{0, 4096}, {1000, 8192}, {2000, 100}} << "";
    QTest::newRow("ended") << 131071 << QList<QPoint>{{0, 4096}, {1000, 8192}, {2000, 0}} << "";
    // A maximum of 99 counts script lines: 10 lines a second with 88 left is 8.8 s, shown as 0:09,
    // and the text has no kB/s part.
    QTest::newRow("lines of a script") << 99 << QList<QPoint>{{0, 1}, {1000, 11}} << "about 0:09 left";
  }

  void executeIniRunsTheChosenScriptAndACancelledDialogSendsNothing() {
    TempSettings store;
    QTemporaryDir dir;
    const QString script = dir.filePath("setup.ini");
    // Four lines: a "/" comment, two commands and a stray "x"; only the two commands may reach the
    // module.
    writeFile(script, "/ two values\r\n1005=42\r\nx\r\n1006=17\r\n");
    ConnectedPanel connected;
    QVERIFY(connected.ready());
    SimActivity& sim = connected.sim;
    ScriptedQuestions& questions = connected.questions;
    Maintenance& m = connected.m;
    UpdatePanel& panel = connected.panel;
    panel.show();
    QTRY_VERIFY(panel.executeScriptButton->isEnabled());
    // Read once to drop the traffic of connecting.
    sim.sinceLastCall();

    // Cancelled: nothing reaches the module, nothing is said.
    QTest::mouseClick(panel.executeScriptButton, Qt::LeftButton);
    QCOMPARE(questions.fileQuestions.size(), 1);
    const FileQuestion asked = questions.fileQuestions[0];
    QCOMPARE(asked.title, QString("Open INI Script:"));
    QCOMPARE(asked.folder, folders().ScriptsFolder);
    QVERIFY2(asked.filter.startsWith("INI (*.INI *.ini);;"), qPrintable(asked.filter));
    QCOMPARE(asked.proposedName, QString("*.ini"));
    QCOMPARE(sim.sinceLastCall(), QStringList{});
    QVERIFY(panel.messageField->lines().isEmpty());

    questions.paths << script;
    QTest::mouseClick(panel.executeScriptButton, Qt::LeftButton);
    QCOMPARE(SimActivity::commands(sim.sinceLastCall()), (QStringList{"1005=42", "1006=17"}));
    // The count in the message is of all four lines of the file, not of the commands sent.
    QCOMPARE(panel.messageField->lines(), (QStringList{"", "Running script \"setup.ini\" (4 lines)", "Done."}));
    QCOMPARE(moduleValue(1005), 42);
    QVERIFY(!m.PanelBusy());
    // The progress bar is back at 0 when the run ends.
    QCOMPARE(panel.transferProgress->value(), 0);
  }

  // A firmware image chosen by mistake, led by a line that reads as a module command.
  void filesThatAreNotWhatTheyClaimSendNothing() {
    TempSettings store;
    QTemporaryDir dir;
    const QString firmware = dir.filePath("firmware.bin");
    QByteArray image = "1005=42\r\n";
    // Filled up to 131072 bytes after a first line that reads as a command.
    for (int i = 0; image.size() < 131072; ++i) image.append(char((i * 7919 + (i >> 5)) & 0xFF));
    writeFile(firmware, image);
    const QString backup = dir.filePath("presets.dat");
    QByteArray records;
    // Three records of 4096 bytes each: 512 bytes of the value k+1, then 3584 bytes of 0xFF, as
    // the backup test below expects of every record.
    for (int k = 0; k < 3; ++k) records += QByteArray(512, char(k + 1)) + QByteArray(3584, '\xFF');
    writeFile(backup, records);
    SimActivity sim;
    QVERIFY(sim.process().started());
    QVERIFY(openSimulator(sim.process()));
    linkState().Connected = true;
    ScriptedQuestions questions;
    Maintenance m;
    UpdatePanel panel(m, &questions);
    panel.show();
    QTRY_VERIFY(panel.executeScriptButton->isEnabled());
    sim.sinceLastCall();
    const QString shown = QDir::toNativeSeparators(firmware);

    questions.paths << firmware;
    // The script runner rejects the image by its content before sending anything, naming the file
    // with native separators.
    QTest::mouseClick(panel.executeScriptButton, Qt::LeftButton);
    QCOMPARE(sim.sinceLastCall(), QStringList{});
    QVERIFY2(panel.messageField->lines().last().startsWith("ERROR: \"" + shown + "\" is not a script: it holds "),
             qPrintable(panel.messageField->lines().join('|')));

    questions.paths << firmware;
    questions.answers = {Answer::Ok};  // would confirm, were it asked
    // Restore Presets rejects the same file at record 0, before its confirmation is ever asked.
    QTest::mouseClick(panel.restorePresetsButton, Qt::LeftButton);
    QCOMPARE(sim.sinceLastCall(), QStringList{});
    QVERIFY2(panel.messageField->lines().last().startsWith("ERROR: \"" + shown + "\" is not a preset backup: record 0 holds 0x"),
             qPrintable(panel.messageField->lines().join('|')));
    QVERIFY(questions.messages.isEmpty());
    QVERIFY(!m.PanelBusy());

    // A true backup is asked about once, by its count; cancelled, nothing goes.
    questions.paths << backup;
    questions.answers = {Answer::Cancel};
    QTest::mouseClick(panel.restorePresetsButton, Qt::LeftButton);
    // Three records map to blocks 800 to 802; cancelled, nothing is sent.
    QCOMPARE(questions.messages,
             QStringList{"Restore Presets will overwrite 3 presets (blocks 800 to 802) on the module. Go on?"});
    QCOMPARE(sim.sinceLastCall(), QStringList{});
    questions.paths << backup;
    questions.answers = {Answer::Ok};
    QTest::mouseClick(panel.restorePresetsButton, Qt::LeftButton);
    QCOMPARE(questions.messages.size(), 2);
    // Confirmed, exactly three blocks are uploaded.
    QCOMPARE(sim.sinceLastCall().filter(QRegularExpression("^upload block received")).size(), 3);
  }

  void executeIniOverMidiSendsTheLinesAndPressesBoardInfo() {
    TempSettings store;
    QTemporaryDir dir;
    const QString script = dir.filePath("midi.ini");
    // A command line and a line starting with "." that presses the Board Info button.
    writeFile(script, "1005=42\r\n.Board Info\r\n");
    JackServer jack;
    QVERIFY(jack.started());
    // Declared after the JACK server, so it is destroyed first and gives the ports back while the
    // server still runs.
    MidiLink link;
    SimProcess sim({"--midi", "--owner", "Organ Hall"});
    QVERIFY(sim.started());
    // Connects through the chooser above, with no dialog.
    QVERIFY(ConnectDevice(link));
    linkState().Connected = true;
    ScriptedQuestions questions;
    questions.paths << script;
    Maintenance m;
    UpdatePanel panel(m, &questions);
    panel.show();
    QTRY_VERIFY(panel.executeScriptButton->isEnabled());
    // Over MIDI the cable's own buttons stay off.
    QVERIFY(!panel.sendZudiRizaButton->isEnabled());
    QTest::mouseClick(panel.executeScriptButton, Qt::LeftButton);
    QCOMPARE(moduleValue(1005), 42);
    // The script's Board Info line read the board over MIDI.
    QCOMPARE(panel.currentUserNameField->text(), QString("Organ Hall"));
    const QStringList lines = panel.messageField->lines();
    QVERIFY2(lines.contains("Customer Name: Organ Hall"), qPrintable(lines.join('|')));
    QCOMPARE(lines.last(), QString("Done."));
    QVERIFY(!m.PanelBusy());
  }

  void aScriptPressesButtonsByCaptionInTheSharedRegistry() {
    TempSettings store;
    QTemporaryDir dir;
    const QString script = dir.filePath("buttons.ini");
    // Five lines, each pressing a button by caption: one the panel has, one only the main window
    // has, one both have, and two plain panel buttons.
    writeFile(script, ".Board Info\r\n.Probe Busy\r\n.Help\r\n.Backup Presets\r\n.Save EEPROM (BIN)\r\n");
    SimProcess sim({"--owner", "Organ Hall"});
    QVERIFY(sim.started());
    QVERIFY(openSimulator(sim));
    linkState().Connected = true;
    ScriptedQuestions questions;
    Maintenance m;
    // The main window's buttons come first, as the program registers them.
    NamedActions shared;
    int mainHelp = 0;
    QList<bool> busyWhenProbed;
    // The comma expressions count the press, or record whether the panel is busy, and then return
    // true.
    shared.add(NamedActions::MainBitmapButtons, "Help", [&] { return ++mainHelp, true; });
    shared.add(NamedActions::MainBitmapButtons, "Probe Busy", [&] { return busyWhenProbed << m.PanelBusy(), true; });
    {
      UpdatePanel panel(m, &questions);
      int panelHelp = 0;
      // Replaced so that a press of the panel's Help is counted instead of opening help.
      panel.showHelp = [&](const QString&, const QString&) { ++panelHelp; };
      // Adds the panel's buttons to the shared registry after the main window's.
      panel.useNamedActions(shared);
      panel.show();
      QTRY_VERIFY(panel.executeScriptButton->isEnabled());
      questions.paths << script;
      QTest::mouseClick(panel.executeScriptButton, Qt::LeftButton);

      const QStringList lines = panel.messageField->lines();
      // "Board Info" ran although the running script had disabled it.
      QCOMPARE(panel.currentUserNameField->text(), QString("Organ Hall"));
      QVERIFY2(lines.contains("Customer Name: Organ Hall"), qPrintable(lines.join('|')));
      // The script stays busy after the pressed button's operation ended.
      QCOMPARE(busyWhenProbed, QList<bool>{true});
      // "Help" resolves to the main window's entry, registered first; the panel's entry is not
      // run.
      QCOMPARE(mainHelp, 1);
      QCOMPARE(panelHelp, 0);
      // Plain buttons are not in the registry. Names are upper-cased with spaces removed, so "Save
      // EEPROM (BIN)" is looked up as SAVEEEPROM(BIN).
      QVERIFY(lines.contains("WARNING: Button BACKUPPRESETS not found."));
      QVERIFY(lines.contains("WARNING: Button SAVEEEPROM(BIN) not found."));
      QCOMPARE(lines.last(), QString("Done."));
      QVERIFY(!lines.contains("ERROR: Failed at command Board Info"));
      QVERIFY(!m.PanelBusy());
      QCOMPARE(shared.press("BOARDINFO").outcome, NamedActions::Outcome::Done);
    }
    // Gone with the panel; the main window's stay.
    QCOMPARE(shared.press("BOARDINFO").outcome, NamedActions::Outcome::NotFound);
    QCOMPARE(shared.press("HELP").outcome, NamedActions::Outcome::Done);
  }

  void everyBitmapButtonOfThePanelIsFoundByItsCaption_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("trace");  // a message line that starts so, or the title of the file question
    QTest::addColumn<bool>("pending");   // uploads wait for activation
    QTest::newRow("Board Info") << "Board Info"
                                << "ERROR: ReSync failed!" << false;
    QTest::newRow("Help") << "Help"
                          << "help: Update Instructions" << false;
    QTest::newRow("Finalize") << "Finalize"
                              << "Finalize cancelled." << false;
    QTest::newRow("ReInit") << "ReInit"
                            << "ReInit Zarvox.5 to Board Defaults..." << false;
    QTest::newRow("ReBoot") << "ReBoot"
                            << "Reboot, takes approx. " << false;
    QTest::newRow("Execute INI") << "Execute INI"
                                 << "Open INI Script:" << false;
    QTest::newRow("Backup Voices") << "Backup Voices"
                                   << "Save Voices to INI Script:" << false;
    QTest::newRow("Restore Voices") << "Restore Voices"
                                    << "Open INI Script:" << false;
    QTest::newRow("Send ZudiRiza") << "Send ZudiRiza (temp)"
                                   << "Open DAT File:" << false;
    QTest::newRow("Cancel DSP Update") << "Cancel DSP Update"
                                       << "WARNING: DFU Update cancelled." << false;
    // The plain buttons are never found, nor "Finalize" under its other caption.
    QTest::newRow("Backup Presets") << "Backup Presets"
                                    << "" << false;
    QTest::newRow("Restore Presets") << "Restore Presets"
                                     << "" << false;
    QTest::newRow("Save EEPROM") << "Save EEPROM (BIN)"
                                 << "" << false;
    QTest::newRow("Activate") << "Activate"
                              << "" << false;
    // While uploads wait the button reads "Activate": a script finds no "Finalize" then.
    QTest::newRow("Finalize while pending") << "Finalize"
                                            << "" << true;
  }

  void everyBitmapButtonOfThePanelIsFoundByItsCaption() {
    QFETCH(QString, caption);
    QFETCH(QString, trace);
    QFETCH(bool, pending);
    TempSettings store;
    ScriptedQuestions questions;  // every question cancelled
    Maintenance m;
    // Set before the panel exists, so the button already reads "Activate" at creation.
    m.FirmwarePending = pending;
    UpdatePanel panel(m, &questions);
    QCOMPARE(panel.finalizeButton->text(), pending ? QString("Activate") : QString("Finalize"));
    QStringList seen;
    panel.showHelp = [&](const QString&, const QString& title) { seen << "help: " + title; };
    // Every line shown, also those a later board read clears away.
    connect(panel.messageField, &QPlainTextEdit::textChanged, &panel, [&] {
      for (const QString& line : panel.messageField->lines())
        if (!line.isEmpty() && !seen.contains(line)) seen << line;
    });
    // No link: the buttons are disabled, and a script still presses them.
    QVERIFY(!panel.boardInfoButton->isEnabled());
    // Pressed through the panel's own registry by the normalised caption, while every control is
    // disabled.
    const NamedActions::Press press = panel.namedActions().press(NamedActions::normalise(caption));
    // File-question titles count as traces too, for buttons that only ask for a file.
    for (const FileQuestion& q : questions.fileQuestions) seen << q.title;
    for (const QString& line : panel.messageField->lines())
      if (!line.isEmpty()) seen << line;
    // A caption that must not be found leaves no trace at all.
    if (trace.isEmpty()) {
      QCOMPARE(press.outcome, NamedActions::Outcome::NotFound);
      QCOMPARE(seen, QStringList{});
      return;
    }
    QVERIFY(press.outcome != NamedActions::Outcome::NotFound);
    // Any collected line or title that starts with the trace will do.
    QVERIFY2(std::any_of(seen.begin(), seen.end(), [&](const QString& s) { return s.startsWith(trace); }),
             qPrintable(seen.join('|')));
    // Cancelled or failed, no press leaves the panel busy.
    QVERIFY(!m.PanelBusy());
  }

  void backupButtonsAskTheirFiles_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("userFolder");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("proposed");
    // Each row holds the button, the file question's title, whether the question opens in the user
    // folder, the file type that starts its filter, and the proposed file name.
    QTest::newRow("Backup Presets") << "backupPresetsButton"
                                    << "Save DF Presets to DAT file:" << true << "DAT"
                                    << "presets.dat";
    QTest::newRow("Restore Presets") << "restorePresetsButton"
                                     << "Open Preset Block DAT File:" << false << "DAT"
                                     << "presets.dat";
    QTest::newRow("Backup Voices") << "backupVoicesButton"
                                   << "Save Voices to INI Script:" << true << "INI"
                                   << "drawbar_voices.ini";
    QTest::newRow("Restore Voices") << "restoreVoicesButton"
                                    << "Open INI Script:" << true << "INI"
                                    << "drawbar_voices.ini";
    QTest::newRow("Save EEPROM") << "saveEepromButton"
                                 << "Save EEPROM content to BIN file:" << true << "BIN"
                                 << "eeprom_new.bin";
  }

  void backupButtonsAskTheirFiles() {
    QFETCH(QString, object);
    QFETCH(QString, title);
    QFETCH(bool, userFolder);
    QFETCH(QString, type);
    QFETCH(QString, proposed);
    TempSettings store;
    ScriptedQuestions questions;  // the dialog is cancelled
    Maintenance m;
    UpdatePanel panel(m, &questions);
    // A preset count of 5, so Backup Presets gets past its count check to the file question.
    panel.lastPresetField->setText("5");
    // The buttons are usable once connected; the questions come before anything is sent.
    linkState().Connected = true;
    panel.updateControlStates();
    auto* button = panel.findChild<QPushButton*>(object);
    QVERIFY(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(questions.fileQuestions.size(), 1);
    const FileQuestion asked = questions.fileQuestions[0];
    QCOMPARE(asked.title, title);
    // "Restore Presets" leaves the folder to the dialog: nothing opened yet, so none.
    QCOMPARE(asked.folder, userFolder ? folders().UserFolder : QString());
    QVERIFY2(asked.filter.startsWith(type + " ("), qPrintable(asked.filter));
    QCOMPARE(asked.proposedName, proposed);
    QVERIFY(!m.PanelBusy());
    // A cancelled dialog leaves the panel idle and its lamp dark.
    QCOMPARE(panel.busyLamp->colour(), QRgb(0x200000));
  }

  // With the real file dialog and boxes: a backup to an existing file asks one question, its own.
  void backupToAnExistingFileAsksOnce() {
    TempSettings store;
    QTemporaryDir dir;
    const QString path = dir.filePath("eeprom_new.bin");
    writeFile(path, "kept");
    Maintenance m;
    UpdatePanel panel(m, nullptr);
    panel.show();
    QStringList boxes;
    // Each modal widget is answered once, because the timer fires every 20 ms for as long as it
    // stays open.
    QSet<QWidget*> answered;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || answered.contains(modal)) return;
      answered.insert(modal);
      if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        dialog->selectFile(path);
        // Queued, so the timer's slot returns before the dialog closes.
        QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        boxes << box->text();
        // Our question is answered Cancel, so the file stays; any other is let through.
        QAbstractButton* button =
            box->button(QMessageBox::Cancel) ? box->button(QMessageBox::Cancel) : box->button(QMessageBox::Yes);
        if (button) QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
      }
    });
    answer.start(20);
    // The click returns once the save has gone through its dialogs.
    QTest::mouseClick(panel.saveEepromButton, Qt::LeftButton);
    answer.stop();
    // Only the panel's own replace question came; the file dialog showed no box of its own.
    QCOMPARE(boxes, QStringList{"File exists. Replace?"});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Cancelled at the replace question, the file keeps its content.
    QCOMPARE(file.readAll(), QByteArray("kept"));
    QVERIFY(!m.PanelBusy());
  }

  void restorePresetsOpensWhereTheLastFileWasOpened() {
    TempSettings store;
    QTemporaryDir dir;
    const QString script = dir.filePath("any.ini");
    writeFile(script, "1005=1\r\n");
    ScriptedQuestions questions;
    Maintenance m;
    UpdatePanel panel(m, &questions);
    questions.paths << script;
    // No link: the script stops at its start, but the file was chosen.
    QVERIFY(!panel.BtnExecuteScriptClick());
    QVERIFY(panel.messageField->lines().contains("ERROR: ReSync failed!"));
    linkState().Connected = true;
    panel.updateControlStates();
    QTest::mouseClick(panel.restorePresetsButton, Qt::LeftButton);
    QCOMPARE(questions.fileQuestions.size(), 2);
    QCOMPARE(questions.fileQuestions[1].title, QString("Open Preset Block DAT File:"));
    // The restore question opens in the folder of the script chosen before, with a trailing slash.
    QCOMPARE(questions.fileQuestions[1].folder, dir.path() + '/');
  }

  void backupPresetsWritesOneRecordPerPreset() {
    TempSettings store;
    QTemporaryDir dir;
    const QString path = dir.filePath("presets.dat");
    ConnectedPanel connected;
    QVERIFY(connected.ready());
    SimActivity& sim = connected.sim;
    ScriptedQuestions& questions = connected.questions;
    Maintenance& m = connected.m;
    UpdatePanel& panel = connected.panel;
    panel.show();
    QTRY_VERIFY(panel.backupPresetsButton->isEnabled());
    // A count of 5 covers presets 0 to 5, six in all.
    panel.lastPresetField->setText("5");
    questions.paths << path;
    sim.sinceLastCall();
    QTest::mouseClick(panel.backupPresetsButton, Qt::LeftButton);

    // One 8702 command per preset, naming blocks 800 to 805.
    QCOMPARE(SimActivity::commands(sim.sinceLastCall()),
             (QStringList{"8702=800", "8702=801", "8702=802", "8702=803", "8702=804", "8702=805"}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Six records of 4096 bytes make 24576 bytes; bytes 512 to 4095 of each must be 0xFF.
    QCOMPARE(bytes.size(), 24576);
    for (int record = 0; record < 6; ++record)
      QVERIFY2(bytes.mid(record * 4096 + 512, 3584) == QByteArray(3584, '\xFF'), qPrintable(QString::number(record)));
    const QStringList lines = panel.messageField->lines();
    QVERIFY2(lines.contains("Save Presets 0..5 to DAT File \"presets.dat\""), qPrintable(lines.join('|')));
    QCOMPARE(lines.last(), QString("Done."));
    QVERIFY(!m.PanelBusy());
    QCOMPARE(panel.transferProgress->value(), 0);
  }

  void presetCountMissingOrZeroShowsTheBoxAndReadsNothing_data() {
    QTest::addColumn<QString>("count");
    QTest::newRow("empty") << "";
    QTest::newRow("zero") << "0";
    QTest::newRow("zeros") << "000";
  }

  void presetCountMissingOrZeroShowsTheBoxAndReadsNothing() {
    QFETCH(QString, count);
    TempSettings store;
    ConnectedPanel connected;
    QVERIFY(connected.ready());
    SimActivity& sim = connected.sim;
    ScriptedQuestions& questions = connected.questions;
    Maintenance& m = connected.m;
    UpdatePanel& panel = connected.panel;
    panel.show();
    QTRY_VERIFY(panel.backupPresetsButton->isEnabled());
    panel.lastPresetField->setText(count);
    sim.sinceLastCall();
    QTest::mouseClick(panel.backupPresetsButton, Qt::LeftButton);
    // The count is checked before any file question: one error box and nothing sent.
    QCOMPARE(questions.messages, QStringList{"Please specify number of presets to be saved (1..99)!"});
    QCOMPARE(questions.icons, QList<BoxIcon>{BoxIcon::Error});
    QVERIFY(questions.fileQuestions.isEmpty());
    QCOMPARE(sim.sinceLastCall(), QStringList{});
    QVERIFY(!m.PanelBusy());
  }

  void aSecondClickDuringAnOperationStartsNothing_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("command");  // what the operation sends once
    QTest::newRow("Execute INI") << "executeScriptButton"
                                 << "1005=42";
    QTest::newRow("Backup Presets") << "backupPresetsButton"
                                    << "8702=801";
    // Usable during other operations, so its own must be guarded too.
    QTest::newRow("Save EEPROM") << "saveEepromButton"
                                 << "8701=0";
  }

  void aSecondClickDuringAnOperationStartsNothing() {
    QFETCH(QString, object);
    QFETCH(QString, command);
    TempSettings store;
    QTemporaryDir dir;
    const QString script = dir.filePath("one.ini");
    writeFile(script, "1005=42\r\n");
    ConnectedPanel connected;
    QVERIFY(connected.ready());
    SimActivity& sim = connected.sim;
    ScriptedQuestions& questions = connected.questions;
    Maintenance& m = connected.m;
    UpdatePanel& panel = connected.panel;
    // A count of 1 covers presets 0 and 1, so Backup Presets sends 8702=801 once.
    panel.lastPresetField->setText("1");
    panel.show();
    QTRY_VERIFY(panel.executeScriptButton->isEnabled());
    // The first dialog gets this path; the second path waits for a dialog that a second click
    // would open, which must never come.
    questions.paths << (object == "executeScriptButton" ? script : dir.filePath("backup.bin"));
    questions.paths << dir.filePath("second.bin");
    auto* button = panel.findChild<QPushButton*>(object);
    QVERIFY(button);
    sim.sinceLastCall();
    int secondClicks = 0;
    // Arrives while the first operation lets events run, as a double click does; the
    // signal goes past the button's enabled state straight to the panel.
    QTimer::singleShot(0, &panel, [&] {
      ++secondClicks;
      emit button->clicked();
    });
    emit button->clicked();
    QCOMPARE(secondClicks, 1);
    QCOMPARE(questions.fileQuestions.size(), 1);
    // The operation's command went out exactly once.
    QCOMPARE(SimActivity::commands(sim.sinceLastCall()).count(command), 1);
    // No second operation wrote its file.
    QVERIFY(!QFile::exists(dir.filePath("second.bin")));
    QVERIFY(!m.PanelBusy());
  }

  // Answered No, the panel stays and the upload goes on to its end.
  void closingThePanelDuringAnUploadAsksAndNoLetsTheUploadFinish() {
    TempSettings store;
    QTemporaryDir dir;
    const QString firmware = dir.filePath("firmware.bin");
    writeFile(firmware, QByteArray(131072, '\x3C'));
    ConnectedPanel connected;
    QVERIFY(connected.ready());
    SimActivity& sim = connected.sim;
    ScriptedQuestions& questions = connected.questions;
    questions.paths << firmware;
    questions.answers = {Answer::No};
    Maintenance& m = connected.m;
    UpdatePanel& panel = connected.panel;
    panel.show();
    QTRY_VERIFY(panel.updateMenu->isEnabled());
    // The cancel button stays hidden until an operation runs.
    QVERIFY(!panel.cancelOperationButton->isVisible());
    sim.sinceLastCall();
    int closedAt = -1;
    bool closed = true;
    connect(panel.transferProgress, &QProgressBar::valueChanged, &panel, [&](int value) {
      // Acts once, at a quarter of the upload; answered No, close returns false.
      if (closedAt < 0 && value >= panel.transferProgress->maximum() / 4) {
        closedAt = value;
        QVERIFY(panel.cancelOperationButton->isVisible());
        closed = panel.close();
      }
    });
    QTest::keyClick(panel.updateMenu, Qt::Key_Down);

    // The close came mid-upload: after position 0 and before the last position.
    QVERIFY(closedAt > 0 && closedAt < 131071);
    QVERIFY(!closed);
    QVERIFY(panel.isVisible());
    QCOMPARE(questions.messages, QStringList{"An update is running. Stop it and close the window?"});
    const QStringList activity = sim.sinceLastCall();
    // All 32 blocks of the 131072-byte image arrived, 4096 bytes each, and the image waits for
    // activation.
    QCOMPARE(activity.filter(QRegularExpression("^upload block received")).size(), 32);
    QVERIFY(m.FirmwarePending);
    QVERIFY2(panel.messageField->lines().contains("Firmware Update OK"), qPrintable(panel.messageField->lines().join('|')));
    // The cancel button hides again once the upload ends.
    QTRY_VERIFY(!panel.cancelOperationButton->isVisible());
  }

  // The panel's Cancel, the main window's Close and closing the panel answered Yes all
  // stop the upload after the block on its way; the log names the blocks stored.
  void aStopEndsTheUploadAtABlockBoundary_data() {
    QTest::addColumn<QString>("how");
    // One row for each of the four ways to stop the upload.
    QTest::newRow("Cancel button") << "cancel";
    QTest::newRow("main window's Close") << "close link";
    QTest::newRow("closing the panel") << "close panel";
    QTest::newRow("closing the main window") << "close window";
  }
  void aStopEndsTheUploadAtABlockBoundary() {
    QFETCH(QString, how);
    TempSettings store;
    QTemporaryDir dir;
    const QString firmware = dir.filePath("firmware.bin");
    writeFile(firmware, QByteArray(131072, '\x3C'));
    SimActivity sim;
    QVERIFY(sim.process().started());
    RecordedHost recorded;  // answers Yes
    MainWindow window(recorded.host(shippedEditorFiles()));
    connectSerialThroughDialog(window, sim.process());
    QVERIFY(linkState().Connected);
    LogCapture log;
    ScriptedQuestions questions;
    questions.paths << firmware;
    questions.answers = {Answer::Yes};
    Maintenance m;
    UpdatePanel panel(m, &questions);
    panel.show();
    QTRY_VERIFY(panel.updateMenu->isEnabled());
    sim.sinceLastCall();
    int stoppedAt = -1;
    // At a quarter of the upload one of the four stops is made; the stoppedAt guard makes it
    // happen once.
    connect(panel.transferProgress, &QProgressBar::valueChanged, &panel, [&](int value) {
      if (stoppedAt >= 0 || value < panel.transferProgress->maximum() / 4) return;
      stoppedAt = value;
      if (how == "cancel") QTest::mouseClick(panel.cancelOperationButton, Qt::LeftButton);
      if (how == "close link") window.closeButton->click();
      if (how == "close panel") panel.close();
      // The main window refuses to close while the upload is being stopped.
      if (how == "close window") QVERIFY(!window.close());
    });
    QTest::keyClick(panel.updateMenu, Qt::Key_Down);
    QVERIFY(stoppedAt > 0);

    // Reads from the log the first and last block stored and the block where the upload stopped,
    // which must come right after the last.
    const UploadStop stop = uploadStopIn(log.lines);
    QVERIFY(stop.found);
    const int first = stop.first, last = stop.last;
    QCOMPARE(stop.at, last + 1);
    // Fewer than all 32 blocks were stored.
    QVERIFY(last - first + 1 < 32);
    QVERIFY2(panel.messageField->lines().contains(
                 QStringLiteral("Upload stopped: blocks #%1 to #%2 were stored.").arg(first).arg(last)),
             qPrintable(panel.messageField->lines().join('|')));
    // A stopped upload leaves nothing waiting for activation.
    QVERIFY(!m.FirmwarePending);
    QVERIFY(!m.PanelBusy());
    if (how == "close link" || how == "close window") {
      // The main window's own question, answered Yes by the recorded host.
      QCOMPARE(recorded.questions.boxes.size(), 1);
      QCOMPARE(recorded.questions.boxes[0].text, QString("An update is running. Stop it and close the link?"));
    }
    if (how == "close link") {
      QTRY_VERIFY(!linkState().Connected);
      QVERIFY(window.connectButton->isEnabled());
      return;
    }
    // Closed once the upload has stopped: the window's close stops its repaint timer.
    if (how == "close window") QTRY_VERIFY(!window.repaintTimer.isActive());
    if (how == "close panel") {
      QCOMPARE(questions.messages, QStringList{"An update is running. Stop it and close the window?"});
      QTRY_VERIFY(!panel.isVisible());
    }
    // The link is usable at once: the module took every block it confirmed, and answers.
    const QStringList activity = sim.sinceLastCall();
    // The module received exactly the blocks the log names as stored, and it still sets a value at
    // once.
    QCOMPARE(activity.filter(QRegularExpression("^upload block received")).size(), last - first + 1);
    QString reply;
    QVERIFY(SetParam(1005, 42, 1000, reply));
    QCOMPARE(moduleValue(1005), 42);
    QTRY_VERIFY(!panel.cancelOperationButton->isVisible());
  }

  // QTest pairs this function with its _data function by name; each sample is noted as a position
  // at a time in ms, after a start at position 0.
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

// Creates the application and runs each private slot as a test, with cleanup after every one.
QTEST_MAIN(UpdatePanelTest)
#include "update_panel_test.moc"
