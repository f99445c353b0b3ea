/*
 * Builds the update panel and makes it the Maintenance's output and question asker while it lives,
 * showing messages, progress with a rate, board fields and lamps. Questions, given or its own
 * message boxes, go through a PanelQuestions wrapper, and a state timer and the link events keep
 * the controls' states current. FormCreate reads the stored place and names at construction;
 * FormDestroy writes them at destruction, after the panel has detached from the core.
 */
#include "maintenance/ui/update_panel.h"

#include "shell/ui/lamp.h"
#include "link/base/link_state.h"
#include "maintenance/maintenance.h"
#include "shell/named_actions.h"
#include "maintenance/ui/panel_questions.h"
#include "maintenance/ui/message_field.h"
#include "shell/folders.h"
#include "shell/settings_store.h"
#include "shell/ui/widget_questions.h"
#include "shell/ui/window_place.h"

#include "shell/long_operation.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QLineEdit>
#include <QProgressBar>
#include <QSaveFile>
#include <QTextDocument>
#include <algorithm>

namespace zarvox {
namespace {

const WindowPlaceNames kPlaceNames{QStringLiteral("FinalizeFormTop"), QStringLiteral("FinalizeFormLeft"),
                                   QStringLiteral("FinalizeFormHeight"), QString()};
const QString kDreamDfuPathName = QStringLiteral("FinalizeDreamDfuPath");
const QString kUserNameName = QStringLiteral("FinalizeUserName");

}  // namespace

UpdatePanel::UpdatePanel(Maintenance& maintenance, Questions* questions, QWidget* parent)
    : QMainWindow(parent), m_(maintenance), questions_(questions) {
  // Without given questions the panel owns message boxes over itself; either way, questions pass
  // through the remembering wrapper set next, and that wrapper is what the core receives.
  if (!questions_) {
    ownQuestions_ = std::make_unique<WidgetQuestions>(this);
    questions_ = ownQuestions_.get();
  }
  rememberingQuestions_ = std::make_unique<PanelQuestions>(*questions_);
  questions_ = rememberingQuestions_.get();
  ownActions_ = std::make_unique<NamedActions>();
  actions_ = ownActions_.get();
  // The panel does not count toward quitting the application when the last window closes.
  setAttribute(Qt::WA_QuitOnClose, false);
  buildControls();
  connectControls();
  connectScriptAndBackupButtons();
  registerNamedActions();
  FormCreate();
  // From here the core's messages and questions reach this panel until the destructor sets them
  // back to null.
  m_.setOutput(this);
  m_.setQuestions(questions_);
  clock_.start();
  stateTimer.setInterval(kStateTimerMs);
  connect(&stateTimer, &QTimer::timeout, this, &UpdatePanel::updateControlStates);
  // Cancel only asks the running operation to stop; the button is disabled at once so the request
  // is not repeated.
  connect(cancelOperationButton, &QPushButton::clicked, this, [this] {
    LongOperation::requestStop();
    cancelOperationButton->setEnabled(false);
    addMessage(QStringLiteral("Stopping after the current block or line..."));
  });
  stateTimer.start();
  // A lost link shows at once, not at the next tick.
  connect(&linkEvents(), &LinkEvents::linkLost, this, [this] {
    addMessage(QStringLiteral("ERROR: Link to Zarvox.5 lost."));
    updateControlStates();
  });
  connect(&linkEvents(), &LinkEvents::linkRestored, this, &UpdatePanel::updateControlStates);
  // The controls take their state at once rather than on the first tick.
  updateControlStates();
}

void UpdatePanel::closeEvent(QCloseEvent* event) {
  if (!LongOperation::running()) return QMainWindow::closeEvent(event);
  event->ignore();
  // The close is ignored first; after a confirmed stop, the panel waits until nothing runs and
  // then closes again.
  if (!confirmStop(*questions_, QStringLiteral("close the window"))) return;
  // The QPointer lets the deferred close skip a panel destroyed before the operation went idle.
  QPointer<UpdatePanel> self(this);
  LongOperation::whenIdle([self] {
    if (self) self->close();
  });
}

UpdatePanel::~UpdatePanel() {
  stateTimer.stop();
  // A script run later must not press the buttons of a panel that is gone.
  actions_->clear(NamedActions::PanelBitmapButtons);
  m_.setOutput(nullptr);
  m_.setQuestions(nullptr);
  FormDestroy();
}

void UpdatePanel::FormCreate() {
  const auto settings = openSettingsStore();
  restoreWindowPlace(*this, *settings, kPlaceNames, {kDesignPlace, kDesignSize});
  // The stored height wins; the design height stays the least the panel can be.
  if (!readIntSetting(*settings, kPlaceNames.height))
    resize(width(), std::max(height(), heightShowingMessageLines(kFirstStartMessageLines)));
  // The window is moved to fit the screen only when neither top nor left was stored; a stored
  // place is kept as it was.
  if (!readIntSetting(*settings, kPlaceNames.top) && !readIntSetting(*settings, kPlaceNames.left)) fitOnScreen(*this);
  if (auto path = readTextSetting(*settings, kDreamDfuPathName)) folders().DreamDfuPath = *path;
  // The stored name only seeds the new-name field; the current name is the board's.
  const QString userName = readTextSetting(*settings, kUserNameName).value_or(QStringLiteral("Meridane"));
  showNewUserName(userName);
  m_.newUserName = userName;

  // The fields hold placeholder versions until the board reports its own through showBoardFields.
  messageField->clearLines();
  firmwareVersionField->setText(QStringLiteral("0.0"));
  fpgaVersionField->setText(QStringLiteral("00000000"));
  scanVersionField->setText(QStringLiteral("0"));
  currentUserNameField->clear();
  colourBusyLamp(m_.PanelBusy());
  showFinalized(m_.finalizedLamp);
}

// The panel's height with the message field showing `lines` whole lines and everything
// else at its least.
int UpdatePanel::heightShowingMessageLines(int lines) {
  // Briefly raises the field's minimum to the given lines plus margins and frame, reads the
  // panel's minimum size hint, then restores the field's minimum; for example, 12 lines of 16 px,
  // margin 4 and frame 1 give 202 px.
  const int fieldMinimum = messageField->minimumHeight();
  const int text = lines * messageField->fontMetrics().lineSpacing() + 2 * int(messageField->document()->documentMargin()) +
                   2 * messageField->frameWidth();
  messageField->setMinimumHeight(text);
  const int panel = minimumSizeHint().height();
  messageField->setMinimumHeight(fieldMinimum);
  return panel;
}

void UpdatePanel::FormDestroy() {
  const auto settings = openSettingsStore();
  saveWindowPlace(*this, *settings, kPlaceNames);
  settings->setValue(kDreamDfuPathName, folders().DreamDfuPath);
}

void UpdatePanel::BtnHelpPageClick() {
  if (showHelp)
    showHelp(folders().EditorFilesFolder + QStringLiteral("help_finalize.txt"), QStringLiteral("Update Instructions"));
}

void UpdatePanel::addMessage(const QString& line) { messageField->addLine(line); }

void UpdatePanel::clearMessages() { messageField->clearLines(); }

void UpdatePanel::showBusy(bool busy) {
  colourBusyLamp(busy);
  showCancelButton();
}

void UpdatePanel::setProgressMaximum(int maximum) {
  // A maximum of 0 still gives the bar a range of 1, while the rate keeps the real maximum.
  transferProgress->setMaximum(std::max(maximum, 1));
  rate_.start(maximum, clock_.elapsed());
  transferRateLabel->clear();
  lastRateShownMs_ = -1;
}

void UpdatePanel::setProgress(int position) {
  // Positions outside the bar's range are clamped for the bar but go to the rate unchanged.
  transferProgress->setValue(std::clamp(position, transferProgress->minimum(), transferProgress->maximum()));
  const qint64 now = clock_.elapsed();
  rate_.note(position, now);
  // A zero or falling position ended the transfer, so the rate text is cleared.
  if (!rate_.running()) {
    transferRateLabel->clear();
    lastRateShownMs_ = -1;
    return;
  }
  // Acknowledgements come many times a second; the text changes four times at most.
  if (lastRateShownMs_ >= 0 && now - lastRateShownMs_ < 250) return;
  transferRateLabel->setText(rate_.text());
  lastRateShownMs_ = now;
}

void UpdatePanel::showBoardFields(const BoardFields& fields) {
  firmwareVersionField->setText(fields.firmwareVersion);
  fpgaVersionField->setText(fields.fpgaVersion);
  serialNumberField->setText(fields.serialNumber);
  scanVersionField->setText(fields.scanVersion);
  dspVersionField->setText(fields.dspVersion);
  currentUserNameField->setText(fields.currentUserName);
}

void UpdatePanel::showFinalized(bool finalized) { finalizedLamp->setColour(finalized ? kFinalizedOn : kFinalizedOff); }

void UpdatePanel::showNewUserName(const QString& name) { newUserNameField->setText(name); }

void UpdatePanel::colourBusyLamp(bool busy) {
  const QRgb fill = busy ? kBusyLampOn : kBusyLampOff;
  const QRgb text = busy ? kBusyTextOn : kBusyTextOff;
  // Setting the same colours again is skipped; rgb() carries an opaque alpha, so the text colour
  // is compared with 0xFF000000 added.
  if (busyLamp->colour() == fill && busyLamp->palette().color(QPalette::WindowText).rgb() == (text | 0xFF000000u)) return;
  busyLamp->setColour(fill);
  QPalette p = busyLamp->palette();
  p.setColor(QPalette::WindowText, QColor::fromRgb(text));
  busyLamp->setPalette(p);
}

bool UpdatePanel::saveMessages() {
  const QString path =
      questions_->saveFile({QStringLiteral("Save messages"), folders().UserFolder,
                            QStringLiteral("Text files (*.txt);;All files (*)"), QStringLiteral("zarvox5_messages.txt")});
  if (path.isEmpty()) return false;
  // QSaveFile replaces the target only on commit, so a failed save leaves an existing file as it
  // was.
  QSaveFile file(path);
  bool ok = file.open(QIODevice::WriteOnly | QIODevice::Text);
  if (ok) {
    // Each message goes on its own line with a final line end; an empty field still writes one
    // line end.
    file.write((messageField->lines().join(u'\n') + u'\n').toUtf8());
    ok = file.commit();
  }
  if (!ok)
    questions_->message(QStringLiteral("The messages could not be saved to %1: %2").arg(path, file.errorString()),
                        BoxIcon::Error);
  return ok;
}

}  // namespace zarvox
