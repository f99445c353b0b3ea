#pragma once
#include "link/command.h"
