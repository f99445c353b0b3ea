#include "app/main.h"
#include "cli/main.h"
