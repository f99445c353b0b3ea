#include "shell/ui/hinted_controls.h"

#include <QPushButton>

namespace zarvox {

void setHint(QWidget* w, const QString& hint) {
  w->setToolTip(hint);
  w->setStatusTip(hint);
}

QPushButton* captionedButton(const QString& caption, const char* objectName, const QString& hint, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(objectName));
  b->setAccessibleName(caption);
  if (!hint.isEmpty()) setHint(b, hint);
  return b;
}

}  // namespace zarvox
