// The game world's list and random numbers are on main now: this header only forwards.
#pragma once

#include "world/deterministicRandom.h"
#include "world/intrusiveList.h"
