// The window's buttons and what each does, for a click and for a script pressing it by caption.
#include "editor/ui/jump_panel.h"
#include "editor/ui/main_window.h"
#include "link/base/link_state.h"
#include "shell/long_operation.h"
#include "shell/named_actions.h"

#include <QPointer>
#include <QPushButton>

namespace zarvox {

// One button of the window, the script group it is registered in, and its action, which returns
// true only when that action fully succeeded.
struct MainWindow::ButtonAction {
  QPushButton* button;
  NamedActions::Group group;
  std::function<bool()> run;
};

// Built afresh on each call; connectButtons and registerNamedActions both use it, so a click and a
// script press run the same lambdas, except for Connect and Close.
QList<MainWindow::ButtonAction> MainWindow::buttonActions() {
  constexpr auto bitmap = NamedActions::MainBitmapButtons;
  constexpr auto plain = NamedActions::MainPlainButtons;
  QList<ButtonAction> actions = {
      {getAllButton, bitmap, [this] { return editor_.exchange.ReceiveAllValues().complete(); }},
      {getGroupButton, bitmap, [this] { return editor_.exchange.BtnGetGroupClick().complete(); }},
      {setGroupButton, bitmap, [this] { return editor_.exchange.BtnSetGroupClick(); }},
      {helpButton, bitmap, [this] { return showHelp(), true; }},
      {storeGroupButton, bitmap, [this] { return editor_.exchange.BtnSaveValuesClick(); }},
      {updatePanelButton, bitmap,
       [this] {
         if (host_.showUpdatePanel) host_.showUpdatePanel();
         return true;
       }},
      // A script's connect is its own command; pressed by caption it still runs as a script's.
      {connectButton, plain,
       [this] {
         // The Script origin makes an old firmware show the update panel instead of the log
         // window; success is read back from the link state afterwards.
         ConnectAndLoad(ConnectOrigin::Script);
         return linkState().Connected;
       }},
      {closeButton, plain, [this] { return CloseLink(), true; }},
      {logWindowButton, plain,
       [this] {
         if (host_.showLogWindow) host_.showLogWindow();
         return true;
       }},
      {saveValuesButton, plain, [this] { return saveValues(); }},
      {compareValuesButton, plain, [this] { return compareWithFile(); }},
      {sendValuesButton, plain, [this] { return sendValuesFromFile(); }},
  };
  // Each jump button captures its own pointer, so one lambda per button jumps to that button's
  // target.
  for (QPushButton* jump : jumpPanel->buttons) actions.append({jump, bitmap, [this, jump] { return jumpTo(jump), true; }});
  return actions;
}

void MainWindow::connectButtons() {
  for (const ButtonAction& a : buttonActions()) {
    // A click on Connect or Close goes through afterStoppingOperation, and Connect uses the button
    // origin; the script versions in the list do neither.
    if (a.button == connectButton) continue;
    if (a.button == closeButton) {
      connect(a.button, &QPushButton::clicked, this, [this] { afterStoppingOperation([this] { CloseLink(); }); });
      continue;
    }
    // A click has no caller to report to, so the result is dropped.
    connect(a.button, &QPushButton::clicked, this, [run = a.run] { (void)run(); });
  }
  connect(connectButton, &QPushButton::clicked, this, &MainWindow::onConnectClicked);
}

void MainWindow::onConnectClicked() {
  afterStoppingOperation([this] { ConnectAndLoad(ConnectOrigin::ConnectButton); });
}

// With no long operation running, the action runs at once. With a questions host the user is
// asked, and No cancels the action; without one, a stop is requested without asking.
void MainWindow::afterStoppingOperation(std::function<void()> action) {
  if (!LongOperation::running()) return action();
  if (host_.questions) {
    if (!confirmStop(*host_.questions, QStringLiteral("close the link"))) return;
  } else {
    LongOperation::requestStop();
  }
  // The window may be destroyed before the operation goes idle; the QPointer then reads null and
  // the action is skipped.
  QPointer<MainWindow> self(this);
  LongOperation::whenIdle([self, action = std::move(action)] {
    if (self) action();
  });
}

void MainWindow::registerNamedActions(NamedActions& actions) {
  actions.clear(NamedActions::MainBitmapButtons);
  actions.clear(NamedActions::MainPlainButtons);
  // A script presses a button even while it is disabled, so the action runs without its click.
  for (const ButtonAction& a : buttonActions()) actions.add(a.group, a.button->text(), a.run);
  // Kept so that the destructor can clear both groups again.
  namedActions_ = &actions;
}

}  // namespace zarvox
