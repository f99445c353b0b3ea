#pragma once
#include "link/midi/port.h"
