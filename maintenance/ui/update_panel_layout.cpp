// The panel's controls: captions, hints and places.
#include "shell/ui/lamp.h"
#include "maintenance/sd_card_update.h"
#include "maintenance/ui/message_field.h"
#include "maintenance/ui/update_panel.h"
#include "maintenance/update_menu.h"
#include "shell/ui/hinted_controls.h"
#include "shell/ui/readable_colour.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QVBoxLayout>

namespace zarvox {
namespace {

// Given to both ReInit and ReBoot, so the two buttons show the same description.
const QString kRebootHint = QStringLiteral("Reload all Zarvox.5 defaults (warm boot)");

// Builds a line edit with the given object and accessible names. An empty hint sets none;
// readOnlyField relies on that, and fields that need a hint get it afterwards through setHint.
QLineEdit* field(const char* objectName, const QString& accessibleName, const QString& hint, QWidget* parent) {
  auto* f = new QLineEdit(parent);
  f->setObjectName(QLatin1String(objectName));
  f->setAccessibleName(accessibleName);
  if (!hint.isEmpty()) setHint(f, hint);
  return f;
}

// A board value: shown, selectable, not typed into.
QLineEdit* readOnlyField(const char* objectName, const QString& accessibleName, QWidget* parent) {
  QLineEdit* f = field(objectName, accessibleName, QString(), parent);
  // Read-only still lets the user select and copy the value, which a disabled field would not
  // allow.
  f->setReadOnly(true);
  return f;
}

// A label that also carries its own text as its accessible name.
QLabel* caption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setAccessibleName(text);
  return l;
}

// The same caption in red, used for the activation notice and the Updater note.
QLabel* redCaption(const QString& text, QWidget* parent) {
  QLabel* l = caption(text, parent);
  setFixedTextColour(l, Qt::red);
  return l;
}

// A menu whose first line serves as its title. That line also names the menu for screen readers,
// and updateMenuChosen and sdCardMenuChosen treat index 0 as no choice and return to it after each
// pick.
QComboBox* menu(const char* objectName, const QStringList& lines, const QString& hint, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(objectName));
  c->addItems(lines);
  c->setAccessibleName(lines.first());
  setHint(c, hint);
  return c;
}

// A status lamp with its object name, its spoken name and the words said while it is dark. Its
// size is fixed from 88 by 24 and its own caption.
Lamp* lamp(const QString& text, const char* objectName, const QString& name, const QString& darkWords, QWidget* parent) {
  auto* l = new Lamp(text, 0, parent);
  l->setObjectName(QLatin1String(objectName));
  l->setSpokenName(name, darkWords);
  l->setFixedSizeFor({88, 24}, {text});
  return l;
}

}  // namespace

// Builds the window from top to bottom: board info, the message field, the progress row, the
// Updating box and the lower area, then the status bar. The member pointers set here are the ones
// the connect functions and the state timer use, so this must run before them.
void UpdatePanel::buildControls() {
  setWindowTitle(QStringLiteral("Zarvox.5 Update/Finalize"));
  // Only the height has a minimum, so the window can grow and give the message field more room;
  // the width is fixed at the end.
  setMinimumHeight(kDesignSize.height());

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(6, 6, 6, 2);
  column->setSpacing(4);
  column->addWidget(buildBoardInfo());

  messageField = new MessageField(central);
  messageField->setObjectName(QStringLiteral("messageField"));
  messageField->setAccessibleName(QStringLiteral("Messages"));
  setHint(messageField, QStringLiteral("Ctrl-C to copy selected info"));
  // Stretch factor 1: the message field takes all the spare height, while the other rows keep
  // their size hint.
  column->addWidget(messageField, 1);

  transferProgress = new QProgressBar(central);
  transferProgress->setObjectName(QStringLiteral("transferProgress"));
  transferProgress->setAccessibleName(QStringLiteral("Transfer progress"));
  // A percentage from 0 to 100 that starts empty. Its text is hidden, because the rate and time
  // left go to the status bar label instead.
  transferProgress->setRange(0, 100);
  transferProgress->setValue(0);
  transferProgress->setTextVisible(false);
  transferProgress->setFixedHeight(16);
  setHint(transferProgress, QStringLiteral("Send/Read Progress"));
  cancelOperationButton = new QPushButton(QStringLiteral("Cancel"), central);
  cancelOperationButton->setObjectName(QStringLiteral("cancelOperationButton"));
  cancelOperationButton->setAccessibleName(QStringLiteral("Cancel the running operation"));
  setHint(cancelOperationButton, QStringLiteral("Stops the running operation after the current block or line"));
  // At least 20 pixels, or the font's line height plus 6 when that is larger: a 16-pixel font
  // gives 22, while a 12-pixel one stays at 20.
  cancelOperationButton->setFixedHeight(std::max(20, cancelOperationButton->fontMetrics().height() + 6));
  // Hidden until the state timer's showCancelButton finds a long operation running, and hidden
  // again when it ends.
  cancelOperationButton->hide();
  auto* progressRow = new QHBoxLayout;
  progressRow->setSpacing(4);
  progressRow->addWidget(transferProgress, 1);
  progressRow->addWidget(cancelOperationButton);
  column->addLayout(progressRow);

  column->addWidget(buildUpdating());
  column->addWidget(buildLowerArea());
  setCentralWidget(central);

  transferRateLabel = new QLabel(this);
  transferRateLabel->setObjectName(QStringLiteral("transferRateLabel"));
  transferRateLabel->setAccessibleName(QStringLiteral("Transfer rate and time left"));
  // A permanent widget sits at the bar's right and is not covered by the temporary messages that
  // showMessage puts up.
  statusBar()->addPermanentWidget(transferRateLabel);
  statusBar()->setSizeGripEnabled(true);
  statusBar()->showMessage(QStringLiteral("Move button over item for description"));
  // The design's width, or what the captions need at a larger font. Asked of the central
  // widget: the window's own layout would keep the answer and miss later changes.
  setFixedWidth(std::max(kDesignSize.width(), central->minimumSizeHint().width()));
}

// The board's values and the user name fields in a five-column grid: captions in columns 0 and 2,
// values in columns 1 and 3, and the buttons and lamps in column 4 beside every row.
QWidget* UpdatePanel::buildBoardInfo() {
  auto* box = new QGroupBox(QStringLiteral("Zarvox Board Info"), this);
  box->setObjectName(QStringLiteral("boardInfoBox"));
  box->setAccessibleName(box->title());
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(3);

  // The current name comes from the board and can only be read. The new name below is the one
  // field here that takes typing, and connectControls copies each change of it into
  // m_.newUserName.
  currentUserNameField = readOnlyField("currentUserNameField", QStringLiteral("Current User Name"), box);
  setHint(currentUserNameField, QStringLiteral("User Name as read from Zarvox.5 board"));
  newUserNameField =
      field("newUserNameField", QStringLiteral("New User Name"), QStringLiteral("Enter new User Name (only letters)"), box);
  serialNumberField = readOnlyField("serialNumberField", QStringLiteral("Serial #"), box);
  fpgaVersionField = readOnlyField("fpgaVersionField", QStringLiteral("FPGA #"), box);
  firmwareVersionField = readOnlyField("firmwareVersionField", QStringLiteral("FW #"), box);
  scanVersionField = readOnlyField("scanVersionField", QStringLiteral("Scan#"), box);
  dspVersionField = readOnlyField("dspVersionField", QStringLiteral("DSP#"), box);

  grid->addWidget(caption(QStringLiteral("Current User Name"), box), 0, 0);
  // Spans columns 1 to 3, as the new user name and FW # do, so these values get the whole width.
  grid->addWidget(currentUserNameField, 0, 1, 1, 3);
  grid->addWidget(caption(QStringLiteral("New User Name"), box), 1, 0);
  grid->addWidget(newUserNameField, 1, 1, 1, 3);
  grid->addWidget(caption(QStringLiteral("Serial #"), box), 2, 0);
  grid->addWidget(serialNumberField, 2, 1);
  grid->addWidget(caption(QStringLiteral("FPGA #"), box), 2, 2);
  grid->addWidget(fpgaVersionField, 2, 3);
  grid->addWidget(caption(QStringLiteral("FW #"), box), 3, 0);
  grid->addWidget(firmwareVersionField, 3, 1, 1, 3);
  grid->addWidget(caption(QStringLiteral("Scan#"), box), 4, 0);
  grid->addWidget(scanVersionField, 4, 1);
  grid->addWidget(caption(QStringLiteral("DSP#"), box), 4, 2);
  grid->addWidget(dspVersionField, 4, 3);

  boardInfoButton = captionedButton(QStringLiteral("Board Info"), "boardInfoButton", QString(), box);
  helpButton = captionedButton(QStringLiteral("Help"), "helpButton", QString(), box);
  // The state timer colours this lamp from the busy state on each pass.
  busyLamp = lamp(QStringLiteral("BUSY"), "busyLamp", QStringLiteral("Busy lamp"), QStringLiteral("idle"), box);
  finalizedLamp =
      lamp(QStringLiteral("FINALIZED"), "finalizedLamp", QStringLiteral("Finalized lamp"), QStringLiteral("not finalized"), box);
  auto* side = new QVBoxLayout;
  side->setSpacing(3);
  side->addWidget(boardInfoButton);
  side->addWidget(helpButton);
  side->addWidget(busyLamp, 0, Qt::AlignHCenter);
  side->addWidget(finalizedLamp, 0, Qt::AlignHCenter);
  // The stretch keeps the buttons and lamps at the top when the grid is taller than they are.
  side->addStretch(1);
  // Rows 0 to 4 of column 4, so the side column stands beside all five rows.
  grid->addLayout(side, 0, 4, 5, 1);
  // Only the value columns stretch, so captions keep their width and the two values in a row share
  // what is left.
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  return box;
}

// The update menus, the Finalize, ReInit, ReBoot and Execute INI buttons, and the red notices, in
// a three-column grid whose last column holds the single controls.
QWidget* UpdatePanel::buildUpdating() {
  auto* box = new QGroupBox(QStringLiteral("Updating"), this);
  box->setObjectName(QStringLiteral("updatingBox"));
  box->setAccessibleName(box->title());
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(3);

  updateMenu = menu("updateMenu", updateMenuLines(),
                    QStringLiteral("Do update either via MIDI SysEx (slow - may take up to 10 minutes) or FTDI "
                                   "cable/device (takes up to 4 minutes)"),
                    box);
  sdCardMenu = menu("sdCardMenu", sdCardUpdateLines(), QStringLiteral("Update via SD Card (Slot Adaptor required)"), box);
  useShadowCheckBox = new QCheckBox(QStringLiteral("Use Shadow DF"), box);
  useShadowCheckBox->setObjectName(QStringLiteral("useShadowCheckBox"));
  useShadowCheckBox->setAccessibleName(useShadowCheckBox->text());
  // Checked but disabled at start. The state timer enables it only for a board with shadow memory,
  // and UpdateFpga and UpdateScanDriver ignore it on any other board.
  useShadowCheckBox->setChecked(true);
  useShadowCheckBox->setEnabled(false);

  finalizeButton = colouredCaptionButton(
      QStringLiteral("Finalize"), "finalizeButton",
      QStringLiteral("Send user name to Zarvox.5, init preset memory and set \"Factory Defaults\" mem"), box);
  // Bold sets Finalize apart from the other buttons. Its caption and colour come from the state
  // timer's showFinalizeLook, which shows "Activate" while uploads wait.
  QFont bold = finalizeButton->font();
  bold.setBold(true);
  finalizeButton->setFont(bold);
  reinitButton = captionedButton(QStringLiteral("ReInit"), "reinitButton", kRebootHint, box);
  rebootButton = captionedButton(QStringLiteral("ReBoot"), "rebootButton", kRebootHint, box);
  executeScriptButton = captionedButton(QStringLiteral("Execute INI"), "executeScriptButton", QString(), box);

  activatePendingLabel = redCaption(QStringLiteral("Click \"Activate\" when ALL necessary files have been uploaded!"), box);
  activatePendingLabel->setObjectName(QStringLiteral("activatePendingLabel"));
  activatePendingLabel->setAccessibleName(QStringLiteral("Activation notice"));
  activatePendingLabel->setWordWrap(true);
  // The notice comes and goes; its room stays so the controls below do not jump.
  QSizePolicy keepRoom = activatePendingLabel->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  activatePendingLabel->setSizePolicy(keepRoom);
  // Hidden at start. showFinalizeLook shows it while a firmware, EEPROM or FPGA upload waits, and
  // the busy branch of the state timer hides it.
  activatePendingLabel->hide();

  grid->addWidget(updateMenu, 0, 0, 1, 2);
  grid->addWidget(useShadowCheckBox, 0, 2);
  grid->addWidget(sdCardMenu, 1, 0, 1, 2);
  grid->addWidget(finalizeButton, 1, 2);
  grid->addWidget(reinitButton, 2, 0);
  grid->addWidget(rebootButton, 2, 1);
  grid->addWidget(executeScriptButton, 2, 2);
  grid->addWidget(activatePendingLabel, 3, 0, 1, 2);
  auto* updater = new QVBoxLayout;
  updater->setSpacing(0);
  updater->addWidget(redCaption(QStringLiteral("Use the Zarvox.5 Updater for"), box));
  updater->addWidget(redCaption(QStringLiteral("fully automated updates!"), box));
  // The Updater note shares row 3 with the activation notice, in the narrow right column.
  grid->addLayout(updater, 3, 2);
  // Columns 0 and 1 share the spare width, so column 2 stays as wide as its widest control.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  return box;
}

// The preset group on top, then a row with the voice and EEPROM buttons on the left and the
// FTDI-only buttons on the right.
QWidget* UpdatePanel::buildLowerArea() {
  auto* area = new QWidget(this);
  auto* column = new QVBoxLayout(area);
  // No margins, so the groups line up with the boxes above; the window's column already spaces
  // them.
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);

  auto* presets = new QGroupBox(QStringLiteral("Preset Backup/Restore"), area);
  presets->setObjectName(QStringLiteral("presetBox"));
  presets->setAccessibleName(presets->title());
  auto* presetRow = new QHBoxLayout(presets);
  presetRow->setContentsMargins(6, 2, 6, 2);
  presetRow->addWidget(caption(QStringLiteral("Presets 0 to "), presets));
  lastPresetField =
      field("lastPresetField", QStringLiteral("Last preset"),
            QStringLiteral("Enter count of Presets to be saved (1..99). Lower value yields faster transfer."), presets);
  // Starts at 0. Its text is read when Backup Presets is clicked and is passed on as it stands.
  lastPresetField->setText(QStringLiteral("0"));
  // Accepts up to four digits, or nothing: letters and a fifth digit are refused as they are
  // typed, while empty text is still possible.
  lastPresetField->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), lastPresetField));
  // Four zeros' width plus 20 pixels, but never narrower than 56: if "0000" is 30 pixels wide the
  // field is 56, and at 48 pixels it is 68.
  lastPresetField->setFixedWidth(std::max(56, lastPresetField->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 20));
  presetRow->addWidget(lastPresetField);
  backupPresetsButton = captionedButton(QStringLiteral("Backup Presets"), "backupPresetsButton", QString(), presets);
  restorePresetsButton = captionedButton(QStringLiteral("Restore Presets"), "restorePresetsButton", QString(), presets);
  presetRow->addWidget(backupPresetsButton);
  presetRow->addWidget(restorePresetsButton);
  // The stretch keeps the row's controls packed at the left.
  presetRow->addStretch(1);
  column->addWidget(presets);

  auto* row = new QHBoxLayout;
  auto* backups = new QGridLayout;
  backups->setSpacing(3);
  backupVoicesButton = captionedButton(QStringLiteral("Backup Voices"), "backupVoicesButton", QString(), area);
  restoreVoicesButton = captionedButton(QStringLiteral("Restore Voices"), "restoreVoicesButton", QString(), area);
  saveEepromButton = captionedButton(QStringLiteral("Save EEPROM (BIN)"), "saveEepromButton", QString(), area);
  backups->addWidget(backupVoicesButton, 0, 0);
  backups->addWidget(restoreVoicesButton, 0, 1);
  backups->addWidget(saveEepromButton, 1, 0);
  row->addLayout(backups);
  // Pushes the FTDI column to the right edge.
  row->addStretch(1);

  auto* ftdi = new QVBoxLayout;
  ftdi->setSpacing(3);
  // While the panel is idle, the state timer enables both FTDI buttons from the FTDI link alone,
  // apart from the other buttons.
  cancelDspButton = captionedButton(QStringLiteral("Cancel DSP Update"), "cancelDspButton",
                                    QStringLiteral("Cancel DSP update (with FTDI connection only)"), area);
  sendZudiRizaButton = captionedButton(QStringLiteral("Send ZudiRiza (temp)"), "sendZudiRizaButton",
                                       QStringLiteral("Send a ZudiRiza DAT file to FPGA ZudiRiza Loader and execute "
                                                      "temporary ZudiRiza - FTDI only!"),
                                       area);
  auto* zudiRow = new QHBoxLayout;
  zudiRow->addWidget(sendZudiRizaButton);
  zudiRow->addWidget(caption(QStringLiteral("FTDI only!"), area));
  ftdi->addWidget(cancelDspButton);
  ftdi->addLayout(zudiRow);
  row->addLayout(ftdi);
  column->addLayout(row);
  return area;
}

}  // namespace zarvox
