#pragma once

#include "maintenance/board_info.h"
#include "maintenance/panel_output.h"

#include <QString>

namespace zarvox {

// The update and maintenance state of the running program: the board information, the
// panel's busy state and fields, and where the operations show their lines. The panel
// window and the CLI each hand the operations one of these; nothing is kept twice.
class Maintenance {
public:
  // Shows nothing until an output is attached.
  Maintenance() = default;
  explicit Maintenance(PanelOutput& output) : output_(&output) {}
  Maintenance(const Maintenance&) = delete;
  Maintenance& operator=(const Maintenance&) = delete;

  PanelOutput& output() { return *output_; }
  // Null detaches: the lines then go nowhere.
  void setOutput(PanelOutput* output) { output_ = output ? output : &silent_; }

  // PanelBusy: a flag, not a counter. Lets pending events run so the lamp shows at once.
  void SetBusy(bool on);
  bool PanelBusy() const { return busy_; }

  // A line of the panel's message field.
  void addMessage(const QString& line) { output_->addMessage(line); }

  t_BoardInfo BoardInfo;
  BoardFields fields;
  // The "New User Name" field: what finalize sends as the owner's name.
  QString newUserName = QStringLiteral("Meridane");
  bool finalizedLamp = false;
  // Uploads read each written block back and send a differing one again (off by default).
  bool verifyUploads = false;

private:
  SilentPanelOutput silent_;
  PanelOutput* output_ = &silent_;
  bool busy_ = false;
};

}  // namespace zarvox
