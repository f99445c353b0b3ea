#include "editor/ui/grid.h"
#include "shell/ui/lamp.h"
