#pragma once
#include "maintenance/board.h"
