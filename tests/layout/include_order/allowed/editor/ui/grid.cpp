#include "shell/ui/lamp.h"
#include "link/command.h"
