/*
 * Builds push buttons that carry an object name, an accessible name equal to the caption and an
 * optional hint. The hint is shown both as a tool tip and as a status tip.
 */
#include "shell/ui/hinted_controls.h"

#include "shell/ui/readable_colour.h"

#include <QPushButton>

namespace zarvox {

void setHint(QWidget* w, const QString& hint) {
  w->setToolTip(hint);
  w->setStatusTip(hint);
}

namespace {

QPushButton* named(QPushButton* b, const QString& caption, const char* objectName, const QString& hint) {
  b->setObjectName(QLatin1String(objectName));
  b->setAccessibleName(caption);
  // An empty hint leaves any tool tip the button already has.
  if (!hint.isEmpty()) setHint(b, hint);
  return b;
}

}  // namespace

QPushButton* captionedButton(const QString& caption, const char* objectName, const QString& hint, QWidget* parent) {
  return named(new QPushButton(caption, parent), caption, objectName, hint);
}

QPushButton* colouredCaptionButton(const QString& caption, const char* objectName, const QString& hint, QWidget* parent) {
  return named(new ColouredCaptionButton(caption, parent), caption, objectName, hint);
}

}  // namespace zarvox
