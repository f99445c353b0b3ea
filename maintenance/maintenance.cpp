#include "maintenance/maintenance.h"

#include <QCoreApplication>

namespace zarvox {

void Maintenance::SetBusy(bool on) {
  busy_ = on;
  output_->showBusy(on);
  QCoreApplication::processEvents();
}

}  // namespace zarvox
