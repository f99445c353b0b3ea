#include "link/midi/port.h"

#include "link/midi/input.h"
