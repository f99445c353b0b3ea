#include "link/command.h"
