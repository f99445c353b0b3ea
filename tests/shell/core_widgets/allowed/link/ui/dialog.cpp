#include <QDialog>
#include <QtWidgets>
