#pragma once
#include "link/midi/ports.h"
