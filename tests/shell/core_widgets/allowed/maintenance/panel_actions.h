// A QLabel named in a comment is no include.
#include <QAction>
#include <QShortcut>
#include <QString>
