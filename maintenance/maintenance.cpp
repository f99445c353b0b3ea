/*
 * Holds the shared maintenance state and its small behaviours. The default constructor installs
 * closeModuleLink as the CloseLink action, and the other constructor also attaches a panel output.
 * questions() falls back to a shared object that cancels every box when none is set. The busy lamp
 * combines the requested flag with any live BusyHold.
 */
#include "maintenance/maintenance.h"

#include "link/link_session.h"
#include "shell/questions.h"

#include <QCoreApplication>

namespace zarvox {
namespace {

// What an operation hears when no one can answer: every box is cancelled, no file chosen.
class CancellingQuestions : public Questions {
public:
  void message(const QString&, BoxIcon) override {}
  Answer okCancel(const QString&, BoxIcon) override { return Answer::Cancel; }
  Answer yesNo(const QString&, BoxIcon) override { return Answer::No; }
  Answer yesNoCancel(const QString&, BoxIcon) override { return Answer::Cancel; }
  QString openFile(const FileQuestion&) override { return {}; }
  QString saveFile(const FileQuestion&) override { return {}; }
};

}  // namespace

// CloseLink starts as closeModuleLink; being a public field, a caller may assign another action
// afterwards.
Maintenance::Maintenance() : CloseLink(closeModuleLink) {}

// Delegates first so CloseLink is set, then keeps only a pointer to the caller's output, which
// must outlive this object.
Maintenance::Maintenance(PanelOutput& output) : Maintenance() { output_ = &output; }

Questions& Maintenance::questions() {
  // A single function-static instance without state, shared by every Maintenance that has no
  // questions set.
  static CancellingQuestions nobody;
  return questions_ ? *questions_ : nobody;
}

void Maintenance::clearPending() {
  FirmwarePending = EepromPending = FpgaPending = false;
  FirmwareChecksum = EepromChecksum = -1;
}

void Maintenance::SetBusy(bool on) {
  // With busyHolds_ at 1, SetBusy(false) still gives busy_ true; the event pass lets the lamp
  // repaint before the caller blocks.
  busy_ = on || busyHolds_ > 0;
  output_->showBusy(busy_);
  QCoreApplication::processEvents();
}

}  // namespace zarvox
