#pragma once
#include "link/serial/frames.h"
