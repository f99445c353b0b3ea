#include <QtCore>
#include "shell/folders.h"
#  include <QtWidgets/QWidget>
