// The main window's controls: captions, hints and places.
#include "editor/ui/cell_editors.h"
#include "editor/ui/find_bar.h"
#include "editor/ui/jump_panel.h"
#include "shell/ui/lamp.h"
#include "editor/ui/main_window.h"
#include "editor/ui/param_grid.h"
#include "editor/ui/param_grid_delegate.h"
#include "shell/ui/hinted_controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace zarvox {
namespace {

// These are the lamps' unlit colours; loadEditorFiles sets the link lamp back to the same value.
constexpr QRgb kLinkLampDark = 0x003000;
constexpr QRgb kBusyLampUnused = 0x400000;

// Only the names are set here; the label's text is filled in when a row is selected.
QLabel* label(const char* objectName, const QString& accessibleName, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(objectName));
  l->setAccessibleName(accessibleName);
  return l;
}

// The font is taken by value, so the widget's own font is changed only when the caller sets the
// result.
QFont bolder(QFont font) {
  font.setBold(true);
  return font;
}

}  // namespace

// Design size and place come first; applyRememberedPlace moves the window afterwards. Top to
// bottom, the column holds the link bar, the parameter labels, the find bar and then the grid with
// the jump buttons. setUpKeyboard runs last because its Tab order needs every control, including
// the cell editors and jump buttons.
void MainWindow::buildControls() {
  setWindowTitle(QStringLiteral("Zarvox.5 Configurator Version 5.52x"));
  // This is the design minimum; the end of this method raises it when the controls need more.
  setMinimumSize(1000, 700);
  resize(kDesignSize);
  move(kDesignPlace);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(6, 6, 6, 2);
  column->setSpacing(6);
  column->addWidget(buildLinkBar());
  column->addWidget(buildParamLabels());

  auto* body = new QHBoxLayout;
  // The grid and its delegate share the editor's table and selection, so an edit and its painting
  // see the same rows.
  paramGrid = new ParamGrid(editor_.table, editor_.selection, central);
  paramGrid->setObjectName(QStringLiteral("paramGrid"));
  paramGrid->setAccessibleName(QStringLiteral("Parameter table"));
  gridDelegate = new ParamGridDelegate(editor_.table, editor_.selection, paramGrid);
  paramGrid->setItemDelegate(gridDelegate);
  const QString gridHint =
      QStringLiteral("Parameter settings - Click on value to edit and to activate group. Press ENTER to send numeric values");
  // The hint is set on the viewport too, because the pointer over the cells is over the viewport,
  // not the grid.
  setHint(paramGrid, gridHint);
  setHint(paramGrid->viewport(), gridHint);
  // CellEditors and FindBar take the grid by reference, so they must be built after it.
  cellEditors = new CellEditors(editor_, *paramGrid);
  findBar = new FindBar(*paramGrid, central);
  findBar->setObjectName(QStringLiteral("findBar"));
  column->addWidget(findBar);
  body->addWidget(paramGrid, 1);
  // On a short window the jump buttons scroll rather than being cut off.
  auto* jumpScroll = new QScrollArea(central);
  jumpScroll->setFrameShape(QFrame::NoFrame);
  // The jump buttons take the keyboard, not the area around them.
  jumpScroll->setFocusPolicy(Qt::NoFocus);
  jumpScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  jumpScroll->setWidgetResizable(true);
  jumpPanel = new JumpPanel(jumpScroll);
  jumpScroll->setWidget(jumpPanel);
  // The fixed width is the panel's width plus a vertical scroll bar's width, so a bar that appears
  // never covers the buttons.
  jumpScroll->setFixedWidth(jumpPanel->sizeHint().width() + jumpScroll->verticalScrollBar()->sizeHint().width());
  body->addWidget(jumpScroll);
  // The stretch factor of 1 gives the grid row all the height the link bar and labels leave.
  column->addLayout(body, 1);
  setCentralWidget(central);

  statusBar()->setSizeGripEnabled(true);
  buildStatusFields();
  setUpKeyboard();
  // At a large font the controls need more than the design's minimum: the window grows
  // rather than squeezing their captions.
  setMinimumSize(minimumSize().expandedTo(minimumSizeHint()));
  // For example, a minimum hint of 1080 by 650 raises the minimum to 1080 by 700, and the window
  // then grows to at least that size.
  resize(size().expandedTo(minimumSize()));
}

// Controls are laid out left to right: Connect and Close with the two lamps, then the value
// buttons and the Follow box. After a stretch come Update/Finalize Panel, Log Window and Help.
QWidget* MainWindow::buildLinkBar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  connectButton = captionedButton(QStringLiteral("Connect"), "connectButton",
                                  QStringLiteral("Connect to Zarvox.5 by MIDI/USB or FTDI Cable"), bar);
  closeButton = captionedButton(QStringLiteral("Close"), "closeButton", QStringLiteral("Close Connection"), bar);
  linkLamp = new Lamp(QStringLiteral("OK"), kLinkLampDark, bar);
  linkLamp->setObjectName(QStringLiteral("linkLamp"));
  linkLamp->setSpokenName(QStringLiteral("Link lamp"), QStringLiteral("not connected"));
  // Sizing the lamp for its longest caption keeps it the same size when its text changes among OK,
  // FTDI and MIDI.
  linkLamp->setFixedSizeFor({64, 26}, {QStringLiteral("OK"), QStringLiteral("FTDI"), QStringLiteral("MIDI")});
  busyLamp = new Lamp(QStringLiteral("BUSY"), kBusyLampUnused, bar);
  busyLamp->setObjectName(QStringLiteral("busyLamp"));
  busyLamp->setSpokenName(QStringLiteral("Busy lamp"), QStringLiteral("idle"));
  busyLamp->setFixedSizeFor({64, 26}, {busyLamp->text()});
  getAllButton = captionedButton(QStringLiteral("Get All Values"), "getAllButton",
                                 QStringLiteral("Get all parameter values from Zarvox.5 and set to table"), bar);
  getGroupButton = captionedButton(QStringLiteral("Get Group"), "getGroupButton",
                                   QStringLiteral("Get highlighted group values from Zarvox.5"), bar);
  setGroupButton =
      captionedButton(QStringLiteral("Set Group"), "setGroupButton",
                      QStringLiteral("Send highlighted group values to Zarvox.5 (volatile, not stored permanently)"), bar);
  logWindowButton = captionedButton(QStringLiteral("Log Window"), "logWindowButton",
                                    QStringLiteral("Show Log Window with Zarvox.5 responses and debug messages"), bar);
  helpButton = captionedButton(QStringLiteral("Help"), "helpButton", QString(), bar);
  // The group buttons start disabled; they are turned on from the link state and the selected row.
  getGroupButton->setEnabled(false);
  setGroupButton->setEnabled(false);

  // The casts give the braced list one element type, which the range-for needs.
  for (QWidget* w : {static_cast<QWidget*>(connectButton), static_cast<QWidget*>(closeButton), static_cast<QWidget*>(linkLamp),
                     static_cast<QWidget*>(busyLamp)})
    row->addWidget(w);
  row->addSpacing(24);
  for (QPushButton* b : {getAllButton, getGroupButton, setGroupButton}) row->addWidget(b);
  row->addSpacing(12);
  row->addWidget(buildFollowBox(bar));
  // The stretch pushes the panel, log and help buttons to the right edge.
  row->addStretch(1);
  updatePanelButton = captionedButton(QStringLiteral("Update/Finalize Panel"), "updatePanelButton",
                                      QStringLiteral("Show panel to update or finalize Zarvox.5 Board"), bar);
  row->addWidget(updatePanelButton);
  row->addWidget(logWindowButton);
  row->addWidget(helpButton);
  // No caption is squeezed: a row wider than the window (a large font) widens the window.
  for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->sizePolicy().horizontalPolicy() != QSizePolicy::Fixed)
      w->setSizePolicy(QSizePolicy::Minimum, w->sizePolicy().verticalPolicy());
  return bar;
}

// On the left, the heading (number and name), the store place and the help text take the spare
// width. The values-file buttons and the store group sit to their right, aligned to the top.
QWidget* MainWindow::buildParamLabels() {
  auto* area = new QWidget(this);
  auto* row = new QHBoxLayout(area);
  row->setContentsMargins(0, 0, 0, 0);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  paramNumberLabel = label("paramNumberLabel", QStringLiteral("Parameter number and value"), area);
  paramNumberLabel->setFont(bolder(paramNumberLabel->font()));
  paramNameLabel = label("paramNameLabel", QStringLiteral("Parameter name"), area);
  storeHelpLabel = label("storeHelpLabel", QStringLiteral("Storage place"), area);
  // The store place line starts hidden and takes no room until it is shown.
  storeHelpLabel->hide();
  helpTextLabel = label("helpTextLabel", QStringLiteral("Parameter help"), area);
  helpTextLabel->setWordWrap(true);
  helpTextLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The help text always reserves two lines, so wrapping text does not make the grid jump.
  helpTextLabel->setMinimumHeight(2 * helpTextLabel->fontMetrics().lineSpacing());
  auto* heading = new QHBoxLayout;
  heading->addWidget(paramNumberLabel);
  heading->addSpacing(12);
  heading->addWidget(paramNameLabel, 1);
  texts->addLayout(heading);
  texts->addWidget(storeHelpLabel);
  texts->addWidget(helpTextLabel, 1);
  row->addLayout(texts, 1);

  row->addWidget(buildValuesFileButtons(area), 0, Qt::AlignTop);

  storeGroupBox = new QGroupBox(area);
  storeGroupBox->setObjectName(QStringLiteral("storeGroupBox"));
  storeGroupBox->setAccessibleName(QStringLiteral("Store group"));
  auto* box = new QVBoxLayout(storeGroupBox);
  box->setContentsMargins(8, 4, 8, 4);
  box->setSpacing(2);
  groupRangeLabel = label("groupRangeLabel", QStringLiteral("Group range"), storeGroupBox);
  groupRangeLabel->setAlignment(Qt::AlignCenter);
  storeGroupButton =
      colouredCaptionButton(QStringLiteral("Store Group Values"), "storeGroupButton",
                            QStringLiteral("Store highlighted param group to EEPROM as tartup Defaults"), storeGroupBox);
  storeGroupButton->setFont(bolder(storeGroupButton->font()));
  auto* below = new QLabel(QStringLiteral("to Zarvox.5 Device"), storeGroupBox);
  below->setAccessibleName(below->text());
  below->setAlignment(Qt::AlignCenter);
  box->addWidget(groupRangeLabel);
  box->addWidget(storeGroupButton);
  box->addWidget(below);
  // The design's width, wider only where a large font needs it for the group's range.
  storeGroupBox->setMinimumWidth(220);
  // A fixed horizontal policy keeps the box at its size hint, with 220 as the floor.
  storeGroupBox->setSizePolicy(QSizePolicy::Fixed, storeGroupBox->sizePolicy().verticalPolicy());
  row->addWidget(storeGroupBox, 0, Qt::AlignTop);
  return area;
}

// The three values-file buttons are stacked with 2 pixels between them, inside a widget owned by
// the caller's parent.
QWidget* MainWindow::buildValuesFileButtons(QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* buttons = new QVBoxLayout(column);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(2);
  saveValuesButton = captionedButton(QStringLiteral("Save values..."), "saveValuesButton",
                                     QStringLiteral("Read all values from Zarvox.5 and save them to a file"), column);
  compareValuesButton =
      captionedButton(QStringLiteral("Compare with file..."), "compareValuesButton",
                      QStringLiteral("Read all values from Zarvox.5 and mark the rows whose value differs from a file"), column);
  sendValuesButton = captionedButton(
      QStringLiteral("Send values from file..."), "sendValuesButton",
      QStringLiteral("Send the values of a file that differ from those of Zarvox.5 (volatile, not stored permanently)"), column);
  for (QPushButton* b : {saveValuesButton, compareValuesButton, sendValuesButton}) buttons->addWidget(b);
  return column;
}

}  // namespace zarvox
