#include "maintenance/ui/panel.h"
